#pragma once
// A plain text area whose text is what was typed or pasted, character for character. The text
// area's own text form would turn a no-break space into a space and a line or paragraph separator
// into a line feed; here each line is a block of its own, and the blocks that follow a paragraph
// separator are marked, so text() gives the characters back as they came. CR LF and a lone CR
// pasted from elsewhere end a line as LF does.
#include <QPlainTextEdit>

namespace quild::views {

class ExactTextEdit : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

    QString text() const;
    // Replaces the whole text; the caret ends after it.
    void setText(const QString& text);

protected:
    void insertFromMimeData(const QMimeData* source) override;
};

}  // namespace quild::views

/*
 * Keeps typed or pasted text exact by storing each line as a block of its own and marking, in the
 * block's user state, the blocks that follow a paragraph separator; text() rebuilds the characters
 * from the blocks, and setText and pasting both split through insertLines.
 */
#include "views/exact_text_edit.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>

namespace quild::views {

namespace {

// User state of a block that began at a paragraph separator; blocks made at any other line end get
// -1.
constexpr int kAfterParagraphSeparator = 1;

// `text` at the cursor, a block for each line.
void insertLines(QTextCursor& at, const QString& text) {
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size();
        const QChar c = end ? QChar() : text[i];
        // The loop runs one past the end so the last line, even an empty one after a final line
        // end, is still inserted.
        if (!end && c != u'\n' && c != u'\r' && c != QChar(QChar::ParagraphSeparator)) continue;
        at.insertText(text.mid(start, i - start));
        if (end) break;
        // CR followed by LF is one line end, so it makes a single block, not two.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        at.insertBlock();
        at.block().setUserState(c == QChar(QChar::ParagraphSeparator) ? kAfterParagraphSeparator : -1);
        start = i + 1;
    }
}

}  // namespace

QString ExactTextEdit::text() const {
    QString out;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (block != document()->begin())
            out += block.userState() == kAfterParagraphSeparator ? QChar(QChar::ParagraphSeparator) : QChar(u'\n');
        out += block.text();
    }
    return out;
}

void ExactTextEdit::setText(const QString& text) {
    document()->clear();
    QTextCursor at(document());
    insertLines(at, text);
    setTextCursor(at);
}

void ExactTextEdit::insertFromMimeData(const QMimeData* source) {
    if (!source || !source->hasText()) return;
    QTextCursor at = textCursor();
    at.beginEditBlock();
    insertLines(at, source->text());
    at.endEditBlock();
    setTextCursor(at);
    ensureCursorVisible();
}

}  // namespace quild::views

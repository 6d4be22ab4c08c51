#pragma once
// "文書情報": the report title, the Word output layout (paper, orientation, font sizes, body
// output style), the numbering separator and the document meta fields. The dialog edits a working
// copy taken from the document when it opens; "適用" writes it back in one step.
#include <QLineEdit>
#include <array>
#include <string>
#include <vector>

#include "core/document_info/document_info_rules.h"
#include "core/store/document_store.h"
#include "core/store/ui_store.h"
#include "dialogs/modal_frame.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QVBoxLayout;

namespace quild::dialogs {

class ChoiceBlock;
class FieldWidget;
class RevisionHistoryEditor;

// A box for a whole number of points: the arrow keys step it within 6 .. 72 (from the default
// when it is empty); any text may be typed, and what is no number is dropped on apply.
class PointsBox : public QLineEdit {
    Q_OBJECT
public:
    PointsBox(int defaultPoints, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int defaultPoints_;
};

class DocumentInfoDialog : public ModalFrame {
    Q_OBJECT
public:
    // The dialog for a "doc-info" request over `host`; null when no document is open.
    static DocumentInfoDialog* create(QWidget* host, DocumentStore& documents, UiStore& ui);

    const DocumentInfoDraft& draft() const { return draft_; }
    const DocumentInfoSettings& settings() const { return settings_; }

    QLineEdit* titleBox() const;
    QComboBox* paperBox() const { return paper_; }
    ChoiceBlock* orientationChoice() const { return orientation_; }
    PointsBox* fontSizeBox(std::size_t row) const { return fontSizes_[row]; }
    QLabel* fontSizeHintLine() const { return fontHint_; }
    // Null when the template does not offer the choice.
    ChoiceBlock* bodyStyleChoice() const { return bodyStyle_; }
    QLabel* bodyStyleHintLine() const { return bodyStyleHint_; }
    ChoiceBlock* separatorChoice() const { return separator_; }
    // One per doc_meta field of the template, in order.
    const std::vector<FieldWidget*>& metaFields() const { return metaFields_; }
    // "発行情報": 文書番号, 版数, 作成者, 組織名 and the approval captions, then the Word options.
    const std::vector<FieldWidget*>& issueFields() const { return issueFields_; }
    QCheckBox* coverBox() const { return cover_; }
    QCheckBox* figureListBox() const { return figureList_; }
    ChoiceBlock* lookChoice() const { return look_; }
    RevisionHistoryEditor* revisionEditor() const { return revisions_; }

    // The submit button and Ctrl+Enter.
    void submit();

private:
    DocumentInfoDialog(QWidget* host, DocumentStore& documents, UiStore& ui);
    void buildBody();
    void buildIssueSection(QWidget* content, QVBoxLayout* column);
    QCheckBox* optionBox(const QString& caption, std::string_view key, bool checked, QWidget* content);

    DocumentStore& documents_;
    UiStore& ui_;
    DocumentInfoSettings settings_;
    DocumentInfoDraft draft_;
    std::string openedSeparator_;

    FieldWidget* title_ = nullptr;
    QComboBox* paper_ = nullptr;
    ChoiceBlock* orientation_ = nullptr;
    std::array<PointsBox*, kFontSizeRows.size()> fontSizes_{};
    QLabel* fontHint_ = nullptr;
    ChoiceBlock* bodyStyle_ = nullptr;
    QLabel* bodyStyleHint_ = nullptr;
    ChoiceBlock* separator_ = nullptr;
    std::vector<FieldWidget*> metaFields_;
    std::vector<FieldWidget*> issueFields_;
    QCheckBox* cover_ = nullptr;
    QCheckBox* figureList_ = nullptr;
    ChoiceBlock* look_ = nullptr;
    RevisionHistoryEditor* revisions_ = nullptr;
};

}  // namespace quild::dialogs

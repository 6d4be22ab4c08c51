#pragma once
// The find bar above the document column (Ctrl+F; Ctrl+H with the replace row): it searches the
// current document as the user types, shows "3 / 17", and goes from hit to hit (Enter or F3 to the
// next, Shift+Enter or Shift+F3 to the previous), the layout opening each hit's place. "置換"
// replaces the current hit, "すべて置換" every hit of the document, each one undoable step, and the
// bar says how many were replaced. Escape closes it and the keyboard goes back where it was.
//
// While the bar is open, every change of the document searches it again; the current hit stays
// where it was in the document.
#include <QFrame>
#include <QPointer>
#include <functional>
#include <optional>
#include <vector>

#include "core/search/document_search.h"
#include "core/store/document_store.h"
#include "views/view_support.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace quild::views {

class FindBar : public QFrame {
    Q_OBJECT

public:
    explicit FindBar(DocumentStore& documents, QWidget* parent = nullptr);
    ~FindBar() override;

    // Shows the bar (with the replace row when `replace`; an open replace row stays open), the find
    // field taking the keyboard with its text selected.
    void open(bool replace);
    // Hides the bar; the keyboard goes back where it was when the bar opened (else `fallback`).
    void close();
    bool replaceShown() const;
    void setLook(const ViewLook& look);

    // To the next or previous hit, round the document.
    void next();
    void previous();
    // "置換" and "すべて置換".
    void replaceCurrent();
    void replaceAll();

    // A hit to be opened where the document shows it.
    std::function<void(const SearchHit& hit)> onGoTo;
    // Where the keyboard goes on closing when the place it came from is gone.
    std::function<void()> onFocusFallback;
    // The bar closed: the marks of its hits go.
    std::function<void()> onClosed;

    // ---- what is shown (for tests)
    QLineEdit* findField() const { return find_; }
    QLineEdit* replaceField() const { return replace_; }
    QCheckBox* caseBox() const { return case_; }
    QLabel* countLabel() const { return count_; }
    QLabel* replacedLabel() const { return replaced_; }
    QPushButton* replaceButton() const { return replaceOne_; }
    QPushButton* replaceAllButton() const { return replaceEvery_; }
    const std::vector<SearchHit>& hits() const { return hits_; }
    std::optional<std::size_t> current() const { return current_; }
    const TextMatcher& matcher() const { return matcher_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The current document searched again for the field's text; `keepPlace` keeps the current
    // hit at its place in the document, else the first hit becomes current.
    void search(bool keepPlace);
    void showCount();
    void goTo(std::size_t index);
    void step(int delta);
    void documentChanged(const DocumentState& state);

    DocumentStore& documents_;
    QLineEdit* find_ = nullptr;
    QLineEdit* replace_ = nullptr;
    QWidget* replaceRow_ = nullptr;
    QCheckBox* case_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* replaced_ = nullptr;
    QPushButton* replaceOne_ = nullptr;
    QPushButton* replaceEvery_ = nullptr;
    QToolButton* previous_ = nullptr;
    QToolButton* next_ = nullptr;
    QToolButton* close_ = nullptr;

    TextMatcher matcher_;
    json::Value searched_;  // the document the hits are of
    std::vector<SearchHit> hits_;
    std::optional<std::size_t> current_;
    QPointer<QWidget> focusBefore_;
    Subscription subscription_;
};

}  // namespace quild::views

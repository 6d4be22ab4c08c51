/*
 * A find-and-replace bar over the document store. Editing the text or toggling case reruns
 * search(), which builds a TextMatcher, collects hits_ (narrowing the old list when the new text
 * only extends the old one) and goes to the first hit; next and previous step round through hits_
 * and pass each hit to onGoTo. While shown it subscribes to the store, so an edit searches again
 * but keeps the current place. Replacing goes through replaceMatches, and Escape closes the bar
 * and gives the focus back to where it was before it opened.
 */
#include "views/find_bar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "appearance/design_tokens.h"
#include "appearance/qt_theme.h"
#include "shell/views/icons.h"
#include "views/view_support.h"

namespace quild::views {

namespace {

namespace size = appearance::size;

// The text of a hit and the text before it: same place, same text.
bool sameText(const SearchHit& a, const SearchHit& b) {
    return a.slot == b.slot && a.part == b.part && a.at == b.at && a.key == b.key && a.index == b.index &&
           a.row == b.row && a.column == b.column;
}

// Whether `hit` stands at `place` or after it in the document: later in the same text, or in a
// later group, child group or item (the document information comes first). Within one item the
// texts' order is left to the list.
bool atOrAfter(const SearchHit& hit, const SearchHit& place) {
    // Within one text the offset decides; a hit at exactly the same offset counts as at or after.
    if (sameText(hit, place)) return hit.match.offset >= place.match.offset;
    const bool hitInfo = hit.part == HitPart::Info, placeInfo = place.part == HitPart::Info;
    // If either hit is document information, the hit counts as after only when it is not
    // information itself; between two different information texts neither counts as after.
    if (hitInfo || placeInfo) return !hitInfo;
    // Otherwise `at` decides; a hit with an equal `at` in a different text counts as before.
    return hit.at > place.at;
}

constexpr int kIconSize = 16;

QToolButton* barButton(const QString& title, const char* icon, QWidget* parent) {
    QToolButton* button = iconToolButton(title, kIconSize, parent);
    button->setObjectName(QStringLiteral("findBarButton"));
    button->setProperty("iconName", QString::fromLatin1(icon));
    return button;
}

}  // namespace

FindBar::FindBar(DocumentStore& documents, QWidget* parent) : QFrame(parent), documents_(documents) {
    setObjectName(QStringLiteral("findBar"));
    setAttribute(Qt::WA_StyledBackground);
    setAccessibleName(QStringLiteral("検索と置換"));
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(size::space4, size::space2, size::space3, size::space2);
    rows->setSpacing(size::space2);

    auto* findRow = new QHBoxLayout();
    findRow->setSpacing(size::space2);
    find_ = new QLineEdit(this);
    find_->setObjectName(QStringLiteral("findField"));
    find_->setPlaceholderText(QStringLiteral("文書内を検索"));
    find_->setAccessibleName(QStringLiteral("検索する文字列"));
    find_->setClearButtonEnabled(true);
    count_ = plainLabel(QString(), "findCount", this);
    // Wide enough for the widest count expected, so the row does not shift as the count changes.
    count_->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00000 / 00000")));
    count_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    previous_ = barButton(QStringLiteral("前を検索（Shift+Enter / Shift+F3）"), "chevron-up", this);
    next_ = barButton(QStringLiteral("次を検索（Enter / F3）"), "chevron-down", this);
    case_ = new QCheckBox(QStringLiteral("大文字と小文字を区別"), this);
    case_->setObjectName(QStringLiteral("findCase"));
    close_ = barButton(QStringLiteral("閉じる（Esc）"), "x", this);
    findRow->addWidget(find_, 1);
    findRow->addWidget(count_);
    findRow->addWidget(previous_);
    findRow->addWidget(next_);
    findRow->addWidget(case_);
    findRow->addWidget(close_);
    rows->addLayout(findRow);

    replaceRow_ = new QWidget(this);
    auto* replaceRow = new QHBoxLayout(replaceRow_);
    replaceRow->setContentsMargins(0, 0, 0, 0);
    replaceRow->setSpacing(size::space2);
    replace_ = new QLineEdit(replaceRow_);
    replace_->setObjectName(QStringLiteral("replaceField"));
    replace_->setPlaceholderText(QStringLiteral("置換後の文字列"));
    replace_->setAccessibleName(QStringLiteral("置換後の文字列"));
    replaceOne_ = new QPushButton(QStringLiteral("置換"), replaceRow_);
    replaceEvery_ = new QPushButton(QStringLiteral("すべて置換"), replaceRow_);
    for (QPushButton* button : {replaceOne_, replaceEvery_}) {
        button->setProperty("variant", "plain");
        asViewButton(button);
    }
    replaced_ = plainLabel(QString(), "findReplaced", replaceRow_);
    replaceRow->addWidget(replace_, 1);
    replaceRow->addWidget(replaceOne_);
    replaceRow->addWidget(replaceEvery_);
    replaceRow->addWidget(replaced_);
    rows->addWidget(replaceRow_);
    // Only open(true) shows the replace row; close leaves it as it is, so once shown it stays
    // shown for later openings.
    replaceRow_->hide();

    // Both fields are filtered so that Enter and Escape act on the bar rather than on the field.
    for (QWidget* field : {static_cast<QWidget*>(find_), static_cast<QWidget*>(replace_)})
        field->installEventFilter(this);
    // A change of text or case is a fresh search and goes to the first hit.
    connect(find_, &QLineEdit::textChanged, this, [this] { search(false); });
    connect(case_, &QCheckBox::toggled, this, [this] { search(false); });
    connect(previous_, &QToolButton::clicked, this, &FindBar::previous);
    connect(next_, &QToolButton::clicked, this, &FindBar::next);
    connect(close_, &QToolButton::clicked, this, &FindBar::close);
    connect(replaceOne_, &QPushButton::clicked, this, &FindBar::replaceCurrent);
    connect(replaceEvery_, &QPushButton::clicked, this, &FindBar::replaceAll);
    hide();
    showCount();
}

// The subscription is dropped first, so no store change calls into a bar that is being destroyed.
FindBar::~FindBar() { subscription_.reset(); }

bool FindBar::replaceShown() const { return !replaceRow_->isHidden(); }

void FindBar::open(bool replace) {
    if (isHidden()) {
        QWidget* focus = window()->focusWidget();
        // Only a focus outside the bar is remembered, to be given back by close().
        focusBefore_ = focus && !isAncestorOf(focus) ? focus : nullptr;
        // The store is watched only while the bar is shown; close() resets the subscription.
        subscription_ = documents_.subscribe(
            [this](const DocumentState&, const DocumentState& after) { documentChanged(after); });
        show();
        // Opening again keeps the place of the hit that was current before, without going to it.
        search(true);
    }
    if (replace) replaceRow_->show();
    // Focusing and selecting the text on each opening lets typing replace the old search text.
    find_->setFocus(Qt::ShortcutFocusReason);
    find_->selectAll();
}

void FindBar::close() {
    if (isHidden()) return;
    subscription_.reset();
    // Checked before hiding, because hiding moves the focus away from the bar.
    const bool hadFocus = isAncestorOf(window()->focusWidget());
    hide();
    replaced_->clear();
    if (onClosed) onClosed();
    // The focus is given back only when it was in the bar, so closing from elsewhere does not take
    // it.
    if (!hadFocus) return;
    if (focusBefore_ && focusBefore_->isVisible()) focusBefore_->setFocus(Qt::OtherFocusReason);
    else if (onFocusFallback) onFocusFallback();
}

void FindBar::setLook(const ViewLook& look) {
    const QColor color = appearance::color(look.view, appearance::ColorToken::TextMuted);
    for (QToolButton* button : {previous_, next_, close_})
        button->setIcon(shell::views::icon(button->property("iconName").toString().toStdString(), color, kIconSize));
}

void FindBar::next() { step(1); }
void FindBar::previous() { step(-1); }

void FindBar::step(int delta) {
    if (hits_.empty()) return;
    const std::size_t n = hits_.size();
    // With no current hit, forward starts at the first hit and backward at the last.
    if (!current_) return goTo(delta > 0 ? 0 : n - 1);
    // Adding n − 1 modulo n steps back without going below zero: with 5 hits at index 0, previous
    // gives (0 + 5 + 4) % 5 = 4.
    goTo((*current_ + n + static_cast<std::size_t>(delta > 0 ? 1 : n - 1)) % n);
}

void FindBar::goTo(std::size_t index) {
    current_ = index;
    showCount();
    if (onGoTo) onGoTo(hits_[index]);
}

void FindBar::replaceCurrent() {
    // Without a valid current hit, Replace only moves to the next one.
    if (!current_ || *current_ >= hits_.size()) return next();
    const SearchHit hit = hits_[*current_];
    // A hit that replaceable() refuses is left as it is; the bar says so and moves on.
    if (!replaceable(hit)) {
        replaced_->setText(QStringLiteral("番号は置換できません"));
        return next();
    }
    const std::string replacement = replace_->text().toStdString();
    // Passing the hit limits the replacement to that place; the count says how many were replaced.
    const std::size_t count = documents_.replaceMatches(matcher_, replacement, hit);
    replaced_->setText(QStringLiteral("%1 件を置換しました").arg(count));
    if (count == 0) return;
    // The hits after the one replaced, not those the replacement itself holds.
    SearchHit after = hit;
    // The offset is moved by the replacement's byte length: replacing at offset 10 with a 3-byte
    // text puts `after` at 13, so the next current hit is at 13 or beyond.
    after.match.offset += replacement.size();
    current_.reset();
    for (std::size_t i = 0; i < hits_.size(); ++i)
        if (atOrAfter(hits_[i], after)) {
            current_ = i;
            break;
        }
    // With no hit after it, nothing is current and the count shows "– / n".
    if (current_) goTo(*current_);
    else showCount();
}

void FindBar::replaceAll() {
    // Without a hit, every match of the matcher is replaced.
    const std::size_t count = documents_.replaceMatches(matcher_, replace_->text().toStdString());
    replaced_->setText(QStringLiteral("%1 件を置換しました").arg(count));
}

void FindBar::documentChanged(const DocumentState& state) {
    // Searches again only when the document differs from the one searched, keeping the current
    // place.
    if (!same(state.document(), searched_)) search(true);
}

void FindBar::search(bool keepPlace) {
    // The place is taken before hits_ is rebuilt, since the rebuild clears the current index.
    const std::optional<SearchHit> place =
        keepPlace && current_ && *current_ < hits_.size() ? std::optional(hits_[*current_]) : std::nullopt;
    const std::string needle = find_->text().toStdString();
    const DocumentState& state = documents_.state();
    // Typing on in the same document narrows the hits down: only the texts that hold a hit now
    // can hold one of the longer text.
    const bool narrowing = same(state.document(), searched_) && !matcher_.empty() && needle.size() > matcher_.needle().size() &&
                           needle.starts_with(matcher_.needle()) && case_->isChecked() == matcher_.caseSensitive();
    // The matcher is rebuilt only when the text or the case changed, so a document change keeps
    // it.
    if (needle != matcher_.needle() || case_->isChecked() != matcher_.caseSensitive())
        matcher_ = TextMatcher(needle, case_->isChecked());
    searched_ = state.document();
    current_.reset();
    if (narrowing) hits_ = narrowHits(searched_, hits_, matcher_);
    else hits_.clear();
    // A full search needs a template and a non-empty search text; an empty text leaves no hits.
    if (!narrowing && state.templ() && !matcher_.empty())
        searchDocument(searched_, *state.templ(), matcher_, hits_, state.activeSlot());
    if (hits_.empty()) return showCount();
    // A fresh search goes to, and shows, the first hit.
    if (!keepPlace) return goTo(0);
    // A change of the document keeps the current hit where it was; nothing moves in the view.
    if (place)
        for (std::size_t i = 0; i < hits_.size() && !current_; ++i)
            if (atOrAfter(hits_[i], *place)) current_ = i;
    showCount();
}

void FindBar::showCount() {
    if (matcher_.empty()) count_->clear();
    else if (hits_.empty()) count_->setText(QStringLiteral("見つかりません"));
    else if (!current_) count_->setText(QStringLiteral("– / %1").arg(hits_.size()));
    else count_->setText(QStringLiteral("%1 / %2").arg(*current_ + 1).arg(hits_.size()));
    // The "empty" property marks a search without hits for the style sheet; unpolish and polish
    // make the style read it again.
    count_->setProperty("empty", !matcher_.empty() && hits_.empty());
    count_->style()->unpolish(count_);
    count_->style()->polish(count_);
    const bool any = !hits_.empty();
    previous_->setEnabled(any);
    next_->setEnabled(any);
    replaceOne_->setEnabled(any);
    replaceEvery_->setEnabled(any);
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QFrame::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Escape in either field closes the bar.
    if (key->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return QFrame::eventFilter(watched, event);
    // Enter in the replace field replaces; in the find field it goes to the next hit, or with
    // Shift to the previous one.
    if (watched == replace_) replaceCurrent();
    else if (key->modifiers() & Qt::ShiftModifier) previous();
    else next();
    return true;
}

void FindBar::keyPressEvent(QKeyEvent* event) {
    // Escape elsewhere in the bar, such as on a focused button, closes it as well.
    if (event->key() == Qt::Key_Escape) return close();
    QFrame::keyPressEvent(event);
}

}  // namespace quild::views

/*
 * A one-line editor that keeps the last committed value in stored_, so a pending edit is simply
 * text that differs from it. Enter drops the focus, and the editingFinished signal that follows
 * runs finish, which stores the text and hands it to commit_. setStoredValue takes in values
 * changed elsewhere without overwriting text the user is typing.
 */
#include "views/caption_editor.h"

namespace quild::views {

CaptionEditor::CaptionEditor(const QString& value, const QString& placeholder,
                             std::function<void(const QString&)> commit, QWidget* parent)
    : QLineEdit(value, parent), PendingEdit(this), stored_(value), commit_(std::move(commit)) {
    setObjectName(QStringLiteral("captionEditor"));
    setPlaceholderText(placeholder);
    setAccessibleName(placeholder);
    setFrame(false);
    // Enter only drops the focus. editingFinished then runs finish, and a second finish returns
    // early because stored_ already matches.
    connect(this, &QLineEdit::returnPressed, this, [this] { clearFocus(); });
    connect(this, &QLineEdit::editingFinished, this, [this] { finish(); });
    connect(this, &QLineEdit::textChanged, this, [this] { changed(); });
}

void CaptionEditor::setStoredValue(const QString& value) {
    if (value == stored_) return;
    const bool untouched = text() == stored_;
    stored_ = value;
    // Text the user has changed and is still editing is kept; otherwise the new stored value is
    // shown.
    if (untouched || !hasFocus()) setText(value);
    changed();
}

void CaptionEditor::finish() {
    if (text() == stored_) return;
    // stored_ is updated before the commit, so any finish the commit sets off returns early.
    stored_ = text();
    changed();
    // The commit may rebuild the page that holds this editor; the page deletes it later.
    if (commit_) commit_(stored_);
}

}  // namespace quild::views

#pragma once
// What the editing dialogs' tests share: typing as the user does, and a window over fresh stores
// into which a document is loaded and over which the dialog under test is made.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

#include "core/json/parse.h"
#include "core/store/document_store.h"
#include "core/store/ui_store.h"

namespace quild::dialogs::testing {

// Text as an input method commits it (QTest's key clicks know ASCII only).
inline void typeText(QWidget* control, const QString& text) {
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(control, &commit);
}

// Select all, erase, type: what the user does to replace a box's text.
inline void retype(QWidget* control, const QString& text) {
    QTest::keyClick(control, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(control, Qt::Key_Backspace);
    if (!text.isEmpty()) typeText(control, text);
}

class DialogFixture : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(1100, 720);
        auto* layout = new QVBoxLayout(window.get());
        layout->addWidget(new QWidget(window.get()));
        window->show();
    }

    void load(const char* text) {
        auto parsed = json::parse(text);
        ASSERT_TRUE(parsed.ok());
        ASSERT_TRUE(documents.loadParsed(parsed.value(), std::nullopt).ok());
    }

    bool closed() const { return !ui.state().dialog.has_value(); }

    UiStore ui;
    DocumentStore documents{ui};
    std::unique_ptr<QWidget> window;  // goes first, with the dialog
};

}  // namespace quild::dialogs::testing

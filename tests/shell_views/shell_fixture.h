#pragma once
// One shell in a real window, offscreen, over fresh stores, a scripted platform and a stand-in for
// the host's commands, wired with the editor's bodies, dialogs and tabs as the program wires it.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QToolButton>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/editor_wiring.h"
#include "core/catalogue/catalogue.h"
#include "appearance/qt_text.h"
#include "dialogs/modal_frame.h"
#include "fake_native_ops.h"
#include "shell/views/header_bar.h"
#include "shell/views/main_window.h"
#include "shell/views/root_view.h"

namespace quild::shell::views::testing {

// Preferences kept in memory for the test's life.
class MemoryPreferences : public appearance::PreferenceStorage {
public:
    std::map<std::string, std::string, std::less<>> values;
    std::optional<std::string> read(std::string_view key) override {
        auto it = values.find(key);
        return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    void write(std::string_view key, std::string_view value) override { values[std::string(key)] = value; }
};

struct HostCall {
    std::string name;
    json::Value arguments;
};

class ShellUnderTest {
public:
    shell::testing::TempFolder dir;
    shell::testing::FakeNativeOps native;
    UnsavedDecision decision;
    UiStore ui;
    DocumentStore documents{ui};
    MemoryPreferences preferences;
    appearance::AppearanceStore appearance{preferences};
    std::vector<HostCall> hostCalls;
    // What the stand-in host answers; by default every command fails.
    std::function<Result<json::Value>(std::string_view, const json::Value&)> hostAnswer =
        [](std::string_view, const json::Value&) -> Result<json::Value> { return Error{"no host here"}; };
    HostCommand host = [this](std::string_view name, const json::Value& arguments) {
        hostCalls.push_back({std::string(name), arguments});
        return hostAnswer(name, arguments);
    };
    FileLifecycle lifecycle{documents, native, decision, host};
    MainWindow window;
    RootView* root = nullptr;

    // `adjust` changes the program's wiring before the window is built (a test of the shell alone
    // puts its own bodies in).
    explicit ShellUnderTest(const std::function<void(RootWiring&)>& adjust = {}) {
        RootWiring wiring = app::editorWiring(lifecycle);
        if (adjust) adjust(wiring);
        root = new RootView({documents, ui, appearance, native, decision, host}, lifecycle, std::move(wiring), &window);
        window.setRootView(root);
        window.show();
        settle();
    }

    // Lets deferred deletions and queued calls happen.
    static void settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    HeaderBar& header() const { return *root->header(); }
    QToolButton* button(HeaderAction a) const { return header().button(a); }
    // A button's click, or the choice of a トレース menu entry.
    void click(HeaderAction a) {
        if (QToolButton* b = button(a))
            b->click();
        else
            header().menuAction(a)->trigger();
        settle();
    }

    // The frames shown over the window.
    std::vector<dialogs::ModalFrame*> shownDialogs() const {
        std::vector<dialogs::ModalFrame*> out;
        for (auto* frame : root->findChildren<dialogs::ModalFrame*>())
            if (frame->isVisible()) out.push_back(frame);
        return out;
    }

    QString fileNameText() const { return header().findChild<QLabel*>(QStringLiteral("fileName"))->text(); }
    QWidget* dirtyDot() const {
        for (QWidget* w : header().findChildren<QWidget*>())
            if (w->accessibleName() == QStringLiteral("未保存")) return w;
        return nullptr;
    }

    void newDocument(std::string_view templateId) { documents.newDocument(*findTemplate(templateId)); settle(); }
};

using quild::qs;

}  // namespace quild::shell::views::testing

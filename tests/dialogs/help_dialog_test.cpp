/*
 * Builds the help dialog over an 800 by 600 host and checks its labels and that it offers only a
 * close button. It also checks that activating the maker-site label calls the supplied opener once
 * with that link. The opener only records URLs, so nothing is launched.
 */
#include "dialogs/help_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <vector>

#include "appearance/qt_text.h"
#include "shell/views/product_info.h"

using namespace quild;
using quild::shell::views::kMakerSiteUrl;

TEST(HelpDialog, NamesTheVersionAndOpensTheMakersSite) {
    QWidget host;
    host.resize(800, 600);
    std::vector<QUrl> opened;
    dialogs::ModalFrame* help = dialogs::makeHelpDialog(&host, appearance::AppearanceState{},
                                                        [&](const QUrl& url) { opened.push_back(url); });
    QStringList texts;
    for (QLabel* l : help->body()->findChildren<QLabel*>()) texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("v3.7.0")));
    EXPECT_TRUE(texts.contains(QStringLiteral("公式サイト")));
    EXPECT_TRUE(texts.contains(QStringLiteral("ORVIK Quild 手順書エディター")));
    EXPECT_EQ(help->closeButton()->text(), QStringLiteral("閉じる"));
    EXPECT_EQ(help->submitButton(), nullptr);

    auto* link = help->findChild<QLabel*>(QStringLiteral("makerSite"));
    ASSERT_NE(link, nullptr);
    // The signal is emitted directly rather than by clicking, so the test does not depend on where
    // the link text is drawn.
    emit link->linkActivated(qs(kMakerSiteUrl));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl(qs(kMakerSiteUrl)));
}

/*
 * Builds the help and version dialog as a ModalFrame with only a close button, so Ctrl+Enter does
 * nothing here. The body is one column: a row with the brand mark, the product name set in a Latin
 * and a Japanese font, and the version; a wrapped description; then a two-row grid with the
 * maker's site as a link and the product name. Link clicks are routed through the given LinkOpener
 * instead of Qt's own external-link handling, so the caller decides what opening a link means.
 * systemBrowser is the default opener and hands each URL to QDesktopServices.
 */
#include "dialogs/help_dialog.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "appearance/qt_text.h"
#include "appearance/qt_theme.h"
#include "shell/views/brand_mark.h"
#include "shell/views/product_info.h"
#include "shell/views/text_runs.h"

namespace quild::dialogs {

namespace {

using shell::views::BrandMark;
using shell::views::TextRuns;
using shell::views::kMakerSiteUrl;
using shell::views::kProductName;
using shell::views::kVersionText;

using appearance::ColorToken;
namespace size = appearance::size;

// The body never gets narrower than this, however short its texts are.
constexpr int kMinContentWidth = 320;

// Plain text, so the constant strings are shown as typed and never read as markup.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

}  // namespace

// The result of openUrl is ignored, so a failed open is not reported anywhere.
LinkOpener systemBrowser() {
    return [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

ModalFrame* makeHelpDialog(QWidget* host, const appearance::AppearanceState& look, LinkOpener openLink) {
    auto* frame = new ModalFrame(
        host, {.title = QStringLiteral("ヘルプ / バージョン情報"), .closeLabel = QStringLiteral("閉じる")});
    frame->setObjectName(QStringLiteral("helpDialog"));
    QWidget* body = frame->body();
    body->setMinimumWidth(kMinContentWidth);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(size::space4);

    auto* identity = new QHBoxLayout;
    identity->setSpacing(size::space3);
    auto* mark = new BrandMark(36, body);
    // The mark's colours follow the current theme and surface from `look`.
    mark->setPalette(appearance::brandPalette(look.theme, look.surface));
    identity->addWidget(mark);
    // Both runs are one step above the H2 size; the Latin and Japanese parts keep their own fonts
    // and weights.
    auto* name = new TextRuns({{QStringLiteral("ORVIK QUILD "), appearance::latinDisplayFont(size::fsH2 + 1, QFont::Bold)},
                               {QStringLiteral("手順書エディター"), appearance::japaneseFont(size::fsH2 + 1, QFont::DemiBold)}},
                              Qt::AlignLeft, body);
    name->setObjectName(QStringLiteral("helpName"));
    identity->addWidget(name);
    QLabel* version = plainLabel(qs(kVersionText), body);
    version->setObjectName(QStringLiteral("helpVersion"));
    version->setFont(appearance::monospaceFont(size::fsSm));
    identity->addWidget(version);
    // The stretch keeps the mark, name and version packed at the left.
    identity->addStretch(1);
    column->addLayout(identity);

    QLabel* description = plainLabel(
        QStringLiteral("ORVIK Quild 作業手順書エディタは、要件定義書・基本設計書・詳細設計書・作業手順書・ "
                       "課題管理表をテンプレートから作成し、Word へ出力する文書作成ツールです。"),
        body);
    description->setObjectName(QStringLiteral("helpDescription"));
    description->setWordWrap(true);
    column->addWidget(description);

    auto* table = new QFrame(body);
    table->setObjectName(QStringLiteral("helpTable"));
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(size::space4, size::space3, size::space4, size::space3);
    grid->setHorizontalSpacing(size::space4);
    grid->setVerticalSpacing(size::space2);
    auto rowLabel = [&](const QString& text, int row) {
        QLabel* l = plainLabel(text, table);
        l->setProperty("textRole", QStringLiteral("rowLabel"));
        grid->addWidget(l, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
    };
    rowLabel(QStringLiteral("公式サイト"), 0);
    const QString url = qs(kMakerSiteUrl);
    // The URL is HTML-escaped both in the href and in the visible text, so characters such as & or
    // quotes cannot break the markup, and the text shown is the address itself.
    auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), url.toHtmlEscaped()), table);
    link->setObjectName(QStringLiteral("makerSite"));
    link->setTextFormat(Qt::RichText);
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // With external opening off, a click only emits linkActivated; a null openLink makes the click
    // do nothing.
    link->setOpenExternalLinks(false);
    link->setCursor(Qt::PointingHandCursor);
    QObject::connect(link, &QLabel::linkActivated, link,
                     [openLink](const QString& href) { if (openLink) openLink(QUrl(href)); });
    grid->addWidget(link, 0, 1);
    rowLabel(QStringLiteral("製品名"), 1);
    grid->addWidget(plainLabel(qs(kProductName), table), 1, 1);
    // The value column takes all spare width, so the labels stay as narrow as their text.
    grid->setColumnStretch(1, 1);
    column->addWidget(table);
    return frame;
}

}  // namespace quild::dialogs

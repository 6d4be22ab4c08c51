#include "views/document_layout.h"

#include <QHBoxLayout>

#include "views/document_column.h"
#include "views/outline_rail.h"
#include "views/views_style.h"

namespace quild::views {

DocumentLayout::DocumentLayout(shell::views::ShellContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
    setObjectName(QStringLiteral("documentLayout"));
    setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    rail_ = new OutlineRail(context_.documents, context_.ui, this);
    column_ = new DocumentColumn(PageServices{context_.documents, context_.ui, context_.native}, this);
    row->addWidget(rail_);
    row->addWidget(column_, 1);

    showLook(context_.appearance.state());
    showState(context_.documents.state());
    documents_ =
        context_.documents.subscribe([this](const DocumentState&, const DocumentState& after) { showState(after); });
    appearance_ = context_.appearance.subscribe(
        [this](const appearance::AppearanceState&, const appearance::AppearanceState& after) { showLook(after); });
}

DocumentLayout::~DocumentLayout() {
    documents_.reset();
    appearance_.reset();
}

void DocumentLayout::showState(const DocumentState& state) {
    rail_->showState(state);
    column_->showState(state);
}

void DocumentLayout::showLook(const appearance::AppearanceState& look) {
    setStyleSheet(layoutStyleSheet(look));
    rail_->setLook(viewLook(look));
    column_->setLook(look);
}

}  // namespace quild::views

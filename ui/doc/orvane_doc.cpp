#include "ui/doc/orvane_doc.h"

#include <algorithm>

#include <QFileInfo>

#include "synthesis/synthesis.h"
#include "ui/doc/ui_hooks.h"

namespace orvane {

CView::~CView()
{
    if (document_)
        document_->RemoveView(this);
}

COrvaneDoc::COrvaneDoc(QObject* parent) : QObject(parent) {}

COrvaneDoc::~COrvaneDoc()
{
    for (CView* v : views_)
        v->document_ = nullptr;
}

void COrvaneDoc::AddView(CView* view)
{
    if (!view || std::find(views_.begin(), views_.end(), view) != views_.end())
        return;
    if (view->document_)
        view->document_->RemoveView(view);
    views_.push_back(view);
    view->document_ = this;
}

void COrvaneDoc::RemoveView(CView* view)
{
    auto it = std::find(views_.begin(), views_.end(), view);
    if (it == views_.end())
        return;
    views_.erase(it);
    view->document_ = nullptr;
}

void COrvaneDoc::InitialUpdateAllViews()
{
    // A copy: a view may replace another while it updates (mode switch).
    const std::vector<CView*> views = views_;
    for (CView* v : views)
        if (std::find(views_.begin(), views_.end(), v) != views_.end())
            v->OnInitialUpdate();
}

void COrvaneDoc::UpdateAllViews(CView* sender)
{
    const std::vector<CView*> views = views_;
    for (CView* v : views)
        if (v != sender && std::find(views_.begin(), views_.end(), v) != views_.end())
            v->OnUpdate(sender);
}

int32_t COrvaneDoc::RunRequest(Request request)
{
    request_code = static_cast<int16_t>(request);
    {
        QuietBoxes quiet;
        UpdateAllViews();
    }
    request_code = 0;
    return request_result;
}

int COrvaneDoc::Rebuild()
{
    last_result = BuildOutput(settings, output) ? 1 : 0;
    return last_result;
}

void COrvaneDoc::SetPathName(const QString& path)
{
    path_ = path;
    SetTitle(QFileInfo(path).fileName());
}

void COrvaneDoc::SetTitle(const QString& title)
{
    if (title_ == title)
        return;
    title_ = title;
    emit TitleChanged(title_);
}

} // namespace orvane

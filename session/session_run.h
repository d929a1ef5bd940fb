// Internal to session/: the output run's host, which every transaction that
// runs the output reaches through the session.
#pragma once

#include "device/output_host.h"
#include "model/result_codes.h"
#include "model/texts.h"
#include "session/document_session.h"

namespace orvane {

// The output run's host: the session's records and device; what the run
// reports goes into the outcome of the transaction that runs it, or, for a
// driver message, into the notice the views are told afterwards.
class DocumentSession::Run final : public OutputHost {
  public:
    explicit Run(DocumentSession& s) : s_(s) {}

    DocumentRecords& Records() override { return s_.records_; }
    CDac& Device() override { return s_.device_; }
    void ShowWarning(const std::string& text) override
    {
        if (!outcome_)
            return;
        outcome_->notice.kind = Notice::Kind::kWarningBox;
        outcome_->notice.text = text;
    }
    void SetStatusText(int text_id) override
    {
        s_.status_text_ = text_id;
        if (outcome_)
            outcome_->changed |= change::kRun | change::kStatusText;
    }
    void SetRunning(int running) override
    {
        // However the output ended (the user, a client, the driver), the
        // status must not go on saying that it runs; a board that refused to
        // stop may, though.
        if (running == 0 && s_.records_.run_result != result::kStopFailed)
            s_.status_text_ = text::kStopped;
        if (outcome_)
            outcome_->changed |= change::kRun;
    }
    void RefreshGraph() override
    {
        if (outcome_)
            outcome_->changed |= change::kOutput;
    }
    DacEventWindow EventWindow() override { return DacEventWindow{&Run::Post, &s_}; }
    void DriverCallFailed(const char* function, int32_t code) override
    {
        if (outcome_)
            outcome_->failed_calls.emplace_back(function, code);
    }

    // The outcome the run reports into while a transaction runs it.
    Outcome* outcome_ = nullptr;

  private:
    static void Post(void* context, uint32_t message)
    {
        auto* s = static_cast<DocumentSession*>(context);
        std::lock_guard lock(s->poster_mutex_);
        if (s->poster_)
            s->poster_(message);
        else
            s->queue_->Post(message);
    }

    DocumentSession& s_;
};

// Points the run's reports at `o` for one scope.
struct RunReports {
    RunReports(DocumentSession::Run& run, Outcome& o) : run_(run), saved_(run.outcome_) { run.outcome_ = &o; }
    ~RunReports() { run_.outcome_ = saved_; }
    DocumentSession::Run& run_;
    Outcome* saved_;
};

} // namespace orvane

/*
 * Rebuilds the document's output from its settings, reports the result as a code and redraws only
 * after a build that succeeded.
 */
#include "edit/refresh.h"

#include "model/result_codes.h"
#include "synthesis/synthesis.h"

namespace orvane {

bool RefreshOutput(DocumentRecords& doc, int32_t& build_result, const std::function<void()>& refresh_graph)
{
    const bool built = BuildOutput(doc.settings, doc.output);
    build_result = built ? 0 : result::kBuildFailed;
    if (built && refresh_graph)
        refresh_graph();
    return built;
}

} // namespace orvane

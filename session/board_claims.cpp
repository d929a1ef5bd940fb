/*
 * Keeps one process-wide map from board name to owner behind one mutex; claiming, releasing and
 * asking are each a single locked step, and owners are compared by address, never dereferenced.
 */
#include "session/board_claims.h"

#include <map>
#include <mutex>

namespace orvane {
namespace {

struct Claims {
    std::mutex mutex;
    std::map<std::string, const void*> owners;
};

Claims& TheClaims()
{
    static Claims* claims = new Claims; // outlives every document
    return *claims;
}

} // namespace

bool BoardClaims::Claim(const std::string& board, const void* owner)
{
    Claims& c = TheClaims();
    std::lock_guard lock(c.mutex);
    // emplace leaves an existing entry as it is, so a repeated claim by the same owner succeeds
    // and is not counted.
    auto [it, inserted] = c.owners.emplace(board, owner);
    return inserted || it->second == owner;
}

void BoardClaims::Release(const std::string& board, const void* owner)
{
    Claims& c = TheClaims();
    std::lock_guard lock(c.mutex);
    auto it = c.owners.find(board);
    if (it != c.owners.end() && it->second == owner)
        c.owners.erase(it);
}

bool BoardClaims::HeldByOther(const std::string& board, const void* owner)
{
    Claims& c = TheClaims();
    std::lock_guard lock(c.mutex);
    auto it = c.owners.find(board);
    return it != c.owners.end() && it->second != owner;
}

} // namespace orvane

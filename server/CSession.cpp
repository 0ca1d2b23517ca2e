/*
 * Keeps one session's named parameters, counting every stored value byte in paramBytes, and tells
 * whether the session has gone unused for its lifetime.
 */
#include "CSession.h"

bool CSession::SetParam(const std::string& name, int type, const std::string& value) {
    paramBytes += value.size();
    for (CSessionParam& p : params) {
        if (p.name == name) {
            // A repeated name extends the stored value, and the type it was first stored with
            // stays.
            p.value += value;
            return true;
        }
    }
    params.push_back(CSessionParam{name, value, type});
    return true;
}

bool CSession::HasParam(const std::string& name) const {
    for (const CSessionParam& p : params) {
        if (p.name == name) return true;
    }
    return false;
}

bool CSession::IsExpired(time_t now, int lifetime) const {
    return now - lastUse >= lifetime;
}

// exec_user_func, reload_user_func and unload_user_func.
#include "CommandHandlers.h"

#include "LogMask.h"
#include "LogWriter.h"

#include <cstring>
#include <vector>

bool LoadConfiguredPlugin(CServerState& state) {
    const std::string path = state.config.programDir + "/plugin/" + state.config.userPlugin;
    return state.plugins.Load(path);
}

// Reads cmd and param from the request, runs the plugin command named cmd, and writes its output
// as the reply, or an error when no plugin is loaded or cmd names none.
void HandleExecUserFunc(CServerState& state, CCommandRequest& request) {
    const std::string cmd = request.Get("cmd");
    const std::string param = request.Get("param");
    if (state.config.logSql == 1)
        LogMessage("cmd=%s,param=%s\n", ClientTextForLog(cmd).c_str(), ClientTextForLog(param).c_str());
    // With no plugins loaded there is nothing Call could reach, so the reply is an error before
    // any command is tried.
    if (state.plugins.GetCount() == 0) {
        request.Write(ErrorReply(state, "Do not load the success of any effective service"));
        return;
    }
    // One byte beyond what the command may fill keeps the text terminated.
    std::vector<char> output(CPluginManager::kOutputSize + 1, 0);
    // A -1 from Call is answered with an error only when no loaded plugin has the name cmd; a
    // known plugin that returns -1 still has its output written below.
    if (state.plugins.Call(cmd, param.c_str(), output.data()) == -1) {
        bool known = false;
        for (int i = 0; i < state.plugins.GetCount(); ++i) known = known || state.plugins.GetName(i) == cmd;
        if (!known) {
            request.Write(ErrorReply(state, "unsupport cmd,Or plug-in failed to initialize"));
            return;
        }
    }
    // Sets the last byte to zero again after the plugin ran, so the text stays terminated even if
    // the plugin filled all kOutputSize bytes.
    output[CPluginManager::kOutputSize] = 0;
    // A zero first byte means the plugin wrote no text.
    if (output[0] == 0) {
        request.Write("There is no data to return");
    } else {
        request.Write(output.data());
    }
}

void HandleReloadUserFunc(CServerState& state, CCommandRequest& request) {
    // Unloads before loading, so a failed load leaves no plugin loaded rather than the old one.
    state.plugins.Unload();
    try {
        if (!LoadConfiguredPlugin(state)) {
            request.Write(ErrorReply(state, "Failure to load plug-ins"));
            return;
        }
    } catch (...) {
        // A library that throws while it loads leaves no commands behind.
        state.plugins.Unload();
        // After a caught exception the code goes on to reply "success", with the plugins unloaded.
        LogMessage("Loading plug-in found that an unknown exception\n");
    }
    request.Write("success");
}

void HandleUnloadUserFunc(CServerState& state, CCommandRequest& request) {
    state.plugins.Unload();
    request.Write("success");
}

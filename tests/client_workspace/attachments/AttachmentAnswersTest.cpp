// The attachments page's writes whose answers get lost on the way back: the
// relay passes the request to the real server and drops its reply, so the
// write applied and the client does not know. The page judges each by what
// the server holds; a write that never reached the server is a failure.
#include "AttachmentPageFixture.h"
#include "CAttachmentDlg.h"
#include "CDefectEditDlg.h"
#include "RelayProxy.h"

#include <QAction>
#include <QApplication>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Upload and Delete from the editor, with the answer to one of their
// writes lost: the attachment's row (its insert, its removal) or the
// BG_ATTACHMENT write after it. A row that was stored keeps its file, is
// listed and sets the flag; a row that was removed takes its file with it;
// nothing is said but Delete's question. A removal that never reached the
// server keeps the row and its file and says why.
TEST_F(AttachmentPageTest, AWriteWhoseAnswerWasLostCountsByWhatTheServerHolds) {
    enum class Action { Upload, Delete };
    enum class Fault { LoseFirst, LoseSecond, DropFirst };
    const struct {
        const char* title;
        int bugId;
        Action action;
        Fault fault;  // of the action's writes (exec_sql), in order
        bool listed;  // the file is an attachment afterwards
    } cases[] = {
        {"the row's answer lost", 311, Action::Upload, Fault::LoseFirst, true},
        {"the flag's answer lost after the row", 312, Action::Upload, Fault::LoseSecond, true},
        {"the removal's answer lost", 313, Action::Delete, Fault::LoseFirst, false},
        {"the flag's answer lost after the removal", 314, Action::Delete, Fault::LoseSecond, false},
        {"the removal never reached the server", 315, Action::Delete, Fault::DropFirst, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const std::string id = std::to_string(c.bugId);
        ASSERT_TRUE(s_server->server->RunSql("INSERT INTO t_bug (BG_BUG_ID,PRJ_NAME,BG_SUMMARY,BG_ATTACHMENT) VALUES (" +
                                             id + ",'Demo','answers',0);"));
        ctx().m_currentBugId = c.bugId;
        if (c.action == Action::Delete) {
            CAttachmentDlg uploads(ctx());
            ASSERT_TRUE(Transfer(uploads, [&] { uploads.UploadFile(LocalFile("answer.txt", "answer")); }));
            ASSERT_EQ(Flag(c.bugId), "1");
        }
        CRelayProxy relay(s_server->Port());
        ASSERT_TRUE(relay.Start()) << relay.Error();
        ctx().m_http.SetConnection("127.0.0.1", relay.Port(), "admin", "admin");
        CDefectEditDlg editor(ctx());
        CAttachmentDlg& page = *editor.AttachmentsPage();
        m_answerer.m_texts.clear();
        const std::string write = "/Lumeno/exec_sql";
        if (c.fault == Fault::LoseFirst) relay.LoseReplyOfNext(write);
        if (c.fault == Fault::LoseSecond) relay.Arm(write, [&] { relay.LoseReplyOfNext(write); }, true);
        if (c.fault == Fault::DropFirst) relay.DropNext(write);
        if (c.action == Action::Upload) {
            ASSERT_TRUE(Transfer(page, [&] { UploadAsUser(page, LocalFile("answer.txt", "answer")); }));
        } else {
            ASSERT_TRUE(Select(page, "answer.txt"));
            page.Action(2051)->trigger();
            ASSERT_TRUE(WaitFor([&] { return !page.IsBusy(); }));
        }
        EXPECT_EQ(relay.Count(write), c.action == Action::Upload ? 2 : c.listed ? 1 : 2);
        ctx().m_http.SetConnection("127.0.0.1", s_server->Port(), "admin", "admin");

        EXPECT_EQ(Count(c.bugId), c.listed ? "1" : "0");
        EXPECT_EQ(s_ftp->Exists("attach/" + id + "_answer.txt"), c.listed);
        EXPECT_EQ(page.RowCount(), c.listed ? 1 : 0);
        EXPECT_EQ(Flag(c.bugId), c.listed ? "1" : "0");
        QStringList expected;
        if (c.action == Action::Delete) expected << ctx().Text(4025);
        if (c.fault == Fault::DropFirst) {
            ASSERT_EQ(m_answerer.m_texts.size(), 2) << m_answerer.Joined().toStdString();
            EXPECT_EQ(m_answerer.m_texts[0].toStdString(), expected[0].toStdString());
            EXPECT_FALSE(m_answerer.m_texts[1].isEmpty());
        } else {
            EXPECT_EQ(m_answerer.Joined().toStdString(), expected.join(" | ").toStdString());
        }
        for (const std::string& name : s_ftp->List("attach")) EXPECT_TRUE(IsAttachmentFileName(name)) << name;
    }
}

}  // namespace

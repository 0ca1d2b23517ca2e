// A value of a lookup list renamed from the composed frame as the user does
// it: the list and the value picked, the new name typed, Modify clicked and
// the window closed with its close box; on the System sheet's lists page,
// or on the lists alone (command 2021, which no menu carries).
#pragma once

#include "CParamSettingDlg.h"
#include "CResultGrid.h"
#include "CSysPropSheet.h"
#include "ClientFixtures.h"
#include "ClientIds.h"
#include "MainFrame.h"
#include "ProjectAdminIds.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

enum class ListsWay { SheetPage, ListsCommand };

inline void RenameListValue(CMainFrame& frame, ListsWay way, const QString& list, const QString& before,
                            const QString& after)
{
    bool renamed = false;
    const auto rename = [&](CParamSettingDlg* page) {
        ASSERT_NE(page, nullptr);
        const auto lists = page->m_types->findItems(list, Qt::MatchExactly);
        ASSERT_EQ(lists.size(), 1) << list.toStdString();
        page->m_types->setCurrentItem(lists[0]);
        for (int row = 0; row < page->m_values->RowCount(); ++row)
            if (page->m_values->Model()->Text(row, 0) == before)
                page->m_values->setCurrentIndex(page->m_values->Model()->index(row, 0));
        ASSERT_EQ(page->m_edit->text().toStdString(), before.toStdString());
        page->m_edit->setText(after);
        QTest::mouseClick(page->findChild<QPushButton*>(QString::number(ProjectAdminIds::ButtonSave)), Qt::LeftButton);
        renamed = true;
    };
    CModalCatcher catcher;
    catcher.Arm([&](QWidget* modal) {
        if (way == ListsWay::ListsCommand) {
            rename(qobject_cast<CParamSettingDlg*>(modal));
            modal->close();
            return;
        }
        auto* sheet = qobject_cast<CSysPropSheet*>(modal);
        ASSERT_NE(sheet, nullptr);
        sheet->m_navigation->setCurrentRow(2);
        rename(sheet->m_listsPage);
        sheet->close();
    });
    if (way == ListsWay::ListsCommand)
        frame.RunCommand(ids::kCmdListMgr);
    else
        frame.Action(ids::kCmdSysManage)->trigger();
    catcher.Disarm();
    ASSERT_TRUE(renamed);
}

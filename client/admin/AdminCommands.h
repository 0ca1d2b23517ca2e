// The administration commands of the main frame, as the composition
// (client/app) binds them to their command ids. Each needs the
// administrator or the system-management right: anyone else gets a message
// and nothing opens.
#pragma once

#include "ISheetPage.h"

class QWidget;
class CAppContext;
class CFlowDefineDlg;
class CParamSettingDlg;

// 2003 and 2058: the system management sheet with the pages given; the
// cached lookup values, statuses and rules follow what its lists and
// workflow pages changed.
void OpenSysSheet(QWidget* parent, CAppContext& context, const CSheetPages& pages);
// 2019: the users page alone in a dialog.
void OpenUserManager(QWidget* parent, CAppContext& context);
// 2020: the departments.
void OpenDepartments(QWidget* parent, CAppContext& context);
// 2021: the lookup lists; the cached lookup values follow its changes.
void OpenLookupLists(QWidget* parent, CAppContext& context);
// 2032: the simple project list; the cached projects are read again after it.
void OpenProjectList(QWidget* parent, CAppContext& context);
// 2044: the workflow; the cached statuses and rules follow its changes.
void OpenWorkflow(QWidget* parent, CAppContext& context);

// The work after a workflow page closed (the workflow command's or the
// sheet's): the cached statuses and rules are read again when the page
// changed them. false when a reload failed (shown).
bool ApplyWorkflowChanges(CAppContext& context, const CFlowDefineDlg& page);
// The same after a lookup-lists page closed: the cached lookup values are
// read again when the page changed a list.
bool ApplyListChanges(CAppContext& context, const CParamSettingDlg& page);

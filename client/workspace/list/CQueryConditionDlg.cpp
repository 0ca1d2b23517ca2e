/*
 * Builds the search-condition panel as one column of labelled fields, then fills its lists from
 * the context's cache and resets the fields to their defaults. Values gathers the fields into a
 * QueryConditionValues, CDefectSql turns that into the where clause, and OnQuery hands the
 * resulting select to the host view. The where clause is also kept in m_lastWhere. RefillLookups
 * fills the lists again later while keeping the choices that are still offered.
 */
#include "CQueryConditionDlg.h"

#include "CAppContext.h"
#include "CDefectListGrid.h"
#include "CLocalizer.h"
#include "CTreeComboBox.h"
#include "DialogHelpers.h"
#include "IDefectListHost.h"
#include "LookupLists.h"
#include "WorkspaceIds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace WorkspaceIds;

namespace {

// The entry that means no condition; Clear and RefillLookups select it in every combo and user
// picker.
const char* const kNoChoice = "----------";

}  // namespace

CQueryConditionDlg::CQueryConditionDlg(CAppContext& context, IDefectListHost* view, QWidget* parent)
    : QWidget(parent), m_context(context), m_view(view)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    // Each label is tagged with its id so that ReCaption can set its text from the language file.
    const auto label = [this, layout](int id) {
        layout->addWidget(CLocalizer::Tag(new QLabel(this), id, true));
    };
    const QDateTime now = QDateTime::currentDateTime();
    label(LabelDetectionDate);
    m_startDate = new QDateTimeEdit(now, this);
    m_startDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_startDate->setCalendarPopup(true);
    layout->addWidget(m_startDate);
    // Not added to the layout, so it keeps the date of construction, which Values still passes on
    // as closeDate.
    m_closeDate = new QDateTimeEdit(now, this);
    m_closeDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_closeDate->hide();
    label(LabelResponsible);
    m_responsible = new CTreeComboBox(this);
    layout->addWidget(m_responsible);
    label(LabelDetectedBy);
    m_detectedBy = new CTreeComboBox(this);
    layout->addWidget(m_detectedBy);
    label(LabelStatus);
    m_status = new QComboBox(this);
    layout->addWidget(m_status);
    label(LabelSeverity);
    m_severity = new QComboBox(this);
    layout->addWidget(m_severity);
    label(LabelDetectionVersion);
    m_version = new QComboBox(this);
    layout->addWidget(m_version);
    label(LabelSearchText);
    m_search = new QLineEdit(this);
    layout->addWidget(m_search);
    m_attachment = CLocalizer::Tag(new QCheckBox(this), CheckAttachment);
    layout->addWidget(m_attachment);
    m_group = CLocalizer::Tag(new QCheckBox(this), CheckGroup);
    layout->addWidget(m_group);
    auto* buttons = new QHBoxLayout;
    m_query = CLocalizer::Tag(new QPushButton(this), ButtonQuery);
    m_clear = CLocalizer::Tag(new QPushButton(this), ButtonClear);
    buttons->addWidget(m_query);
    buttons->addWidget(m_clear);
    layout->addLayout(buttons);
    m_moreCustom = CLocalizer::Tag(new QPushButton(this), ButtonMoreCustom);
    m_moreCustom->hide();
    layout->addStretch(1);

    connect(m_query, &QPushButton::clicked, this, &CQueryConditionDlg::OnQuery);
    connect(m_clear, &QPushButton::clicked, this, &CQueryConditionDlg::Clear);
    // Grouping applies to the grid at once; it is not part of Values, and Clear leaves it as it
    // is.
    connect(m_group, &QCheckBox::clicked, this, [this](bool on) {
        if (m_view && m_view->Grid()) m_view->Grid()->SetGroupByBox(on);
    });
    Recolour();
    Fill();
    // Comes after every widget has been tagged, so all captions are set in one pass.
    ReCaption();
}

void CQueryConditionDlg::Fill()
{
    // Editable, so a user's name can be typed as well as picked from the tree.
    for (CTreeComboBox* picker : {m_detectedBy, m_responsible}) picker->SetEditable(true);
    FillLists();
    Clear();
}

void CQueryConditionDlg::FillLists()
{
    FillComboFromResult(m_context.m_statuses, "PARAMETER_NAME", m_status, 1, 0);
    FillComboFromResult(m_context.m_severities, "PARAMETER_NAME", m_severity, 1, 0);
    for (CTreeComboBox* picker : {m_detectedBy, m_responsible}) LookupLists::FillUserTree(m_context, *picker, true);
    m_version->clear();
    // The version list is emptied first, then filled for the project current at the time of the
    // call.
    m_context.FillVersionCombo(m_version, m_context.m_currentProject, 1);
}

void CQueryConditionDlg::RefillLookups()
{
    // Read before FillLists, which fills the lists again and loses the current choices.
    const QString status = GetComboText(m_status);
    const QString severity = GetComboText(m_severity);
    const QString version = GetComboText(m_version);
    // Only a user picked from the tree can be gone from it.
    const bool responsiblePicked = m_responsible->HasLeaf(m_responsible->GetText());
    const bool detectorPicked = m_detectedBy->HasLeaf(m_detectedBy->GetText());
    FillLists();
    LookupLists::ChooseAgain(m_status, status);
    LookupLists::ChooseAgain(m_severity, severity);
    LookupLists::ChooseAgain(m_version, version);
    const QString none = QString::fromLatin1(kNoChoice);
    // A user picked earlier who is no longer a leaf was renamed or removed, so the picker falls
    // back to no condition; typed text was never a leaf and stays.
    if (responsiblePicked && !m_responsible->HasLeaf(m_responsible->GetText())) m_responsible->SelectText(none, 0);
    if (detectorPicked && !m_detectedBy->HasLeaf(m_detectedBy->GetText())) m_detectedBy->SelectText(none, 0);
}

QDateTime CQueryConditionDlg::MonthBefore(const QDateTime& now)
{
    const QDate today = now.date();
    int year = today.year();
    int month = today.month() - 1;
    if (month < 1) {
        month = 12;
        --year;
    }
    // Limiting the day to 28 keeps the date valid in every month: March 31 gives February 28, and
    // January 15 goes back to December 15 of the year before.
    return QDateTime(QDate(year, month, qMin(today.day(), 28)), now.time());
}

void CQueryConditionDlg::Clear()
{
    const QString none = QString::fromLatin1(kNoChoice);
    m_responsible->SelectText(none, 0);
    m_detectedBy->SelectText(none, 0);
    for (QComboBox* combo : {m_status, m_severity, m_version}) SelectComboText(combo, none, 0);
    m_search->clear();
    m_attachment->setChecked(false);
    // The search starts one month back; the group check box and the hidden close date are not
    // reset.
    m_startDate->setDateTime(MonthBefore(QDateTime::currentDateTime()));
}

QueryConditionValues CQueryConditionDlg::Values() const
{
    QueryConditionValues v;
    // The project is read at the time of the call, so a query follows a change of project without
    // needing a refill.
    v.project = m_context.m_currentProject;
    v.startDate = m_startDate->date();
    v.closeDate = m_closeDate->date();
    v.responsible = m_responsible->GetText();
    v.detectedBy = m_detectedBy->GetText();
    v.status = GetComboText(m_status);
    v.searchText = m_search->text();
    v.severity = GetComboText(m_severity);
    v.version = GetComboText(m_version);
    v.attachmentOnly = m_attachment->isChecked();
    return v;
}

QString CQueryConditionDlg::BuildWhere()
{
    return CDefectSql::ConditionWhere(Values());
}

void CQueryConditionDlg::OnQuery()
{
    // Without a host view there is nothing to refresh, and m_lastWhere keeps its old value.
    if (!m_view) return;
    m_lastWhere = BuildWhere();
    m_view->RefreshList(CDefectSql::SelectStatement(m_view->SelectList(), m_lastWhere));
}

void CQueryConditionDlg::Recolour()
{
    // The hidden m_moreCustom button gets the same face, so it matches the others if it is shown.
    ApplyButtonFace(m_context, {m_query, m_clear, m_moreCustom});
    update();
}

void CQueryConditionDlg::ReCaption()
{
    CLocalizer::Apply(this, m_context);
}

/*
 * CQueryDefectForm puts a two-row strip of filters over one area that the grid and the chart
 * share, and only one of the two is shown. RunStatistic reads the filters, builds the statement
 * through CStatisticsSql and sends it over the context's HTTP link. It turns the rows into a
 * ChartSeries, draws the chart and fills the grid. m_series, m_chartKind and m_chartSize keep what
 * was drawn last, so a resize or a new chart type redraws without asking the server again. The
 * constructor must build the widgets before they are filled and captioned.
 */
#include "CStatisticsView.h"

#include "CAppContext.h"
#include "CChartViewControl.h"
#include "CLocalizer.h"
#include "CResultGrid.h"
#include "CStatisticsSql.h"
#include "DialogHelpers.h"
#include "Helpers.h"
#include "QtText.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <cstdlib>

namespace {

// The wait cursor while a statistic runs.
class CWaitCursor {
public:
    // The override cursor is pushed here and popped in the destructor, so every return from the
    // holder's scope restores the cursor, the server-failure return included.
    CWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CWaitCursor() { QApplication::restoreOverrideCursor(); }
};

// A filter combo as wide as its longest entry: the box never cuts the
// entry chosen.
QComboBox* NewCombo(QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return combo;
}

// Date-only display with a calendar popup. The edit still holds a time part, which RunStatistic
// ignores because it reads only date().
QDateTimeEdit* NewDate(QWidget* parent)
{
    auto* edit = new QDateTimeEdit(parent);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return edit;
}

}  // namespace

// The chart builder works in the context's cache folder, or in the system temp folder when none is
// set.
CQueryDefectForm::CQueryDefectForm(CAppContext& context, QWidget* parent)
    : QWidget(parent), m_context(context),
      m_builder(context.m_cacheDir.isEmpty() ? QDir::tempPath() : context.m_cacheDir)
{
    // The object name is the view's numeric id as text.
    setObjectName(QString::number(ViewId));
    // Order matters: FillControls and LocalizeCaptions use the widgets that BuildControls creates.
    BuildControls();
    FillControls();
    LocalizeCaptions();
}

CQueryDefectForm::~CQueryDefectForm() = default;

void CQueryDefectForm::BuildControls()
{
    // Two rows in the strip above the result: the filters with the three
    // buttons, then the dates, the statistic and the chart's look. Each row
    // is as wide as its controls need; the view is never narrower.
    m_panel = new QWidget(this);
    auto* rows = new QVBoxLayout(m_panel);
    rows->setContentsMargins(6, 6, 6, 4);
    rows->setSpacing(4);
    auto* filters = new QHBoxLayout;
    auto* looks = new QHBoxLayout;
    rows->addLayout(filters);
    rows->addLayout(looks);
    // Labels are created without text and tagged with their text id for CLocalizer, which captions
    // them later.
    const auto label = [this](int id) { return CLocalizer::Tag(new QLabel(m_panel), id, true); };
    // A 6-pixel gap goes before every label-and-control pair except a row's first.
    const auto add = [&label](QHBoxLayout* row, int id, QWidget* control) {
        if (row->count() > 0) row->addSpacing(6);
        row->addWidget(label(id));
        row->addWidget(control);
    };

    m_project = NewCombo(m_panel);
    m_status = NewCombo(m_panel);
    m_responsible = NewCombo(m_panel);
    m_detector = NewCombo(m_panel);
    // This button has only an icon; its tooltip text is set in LocalizeCaptions.
    m_me = new QPushButton(m_panel);
    m_me->setIcon(style()->standardIcon(QStyle::SP_DialogYesButton));
    m_start = NewDate(m_panel);
    m_end = NewDate(m_panel);
    m_type = NewCombo(m_panel);
    m_chartType = NewCombo(m_panel);
    // The 3D look starts switched on and is read afresh on each run.
    m_threeD = CLocalizer::Tag(new QCheckBox(QStringLiteral("是否三维"), m_panel), ThreeDId);
    m_threeD->setChecked(true);
    m_labelLayout = CLocalizer::Tag(new QCheckBox(QStringLiteral("任意标识"), m_panel), LabelLayoutId);
    m_showGrid = CLocalizer::Tag(new QPushButton(QStringLiteral("表格"), m_panel), ShowGridId);
    m_showChart = CLocalizer::Tag(new QPushButton(QStringLiteral("图表"), m_panel), ShowChartId);
    m_export = CLocalizer::Tag(new QPushButton(QStringLiteral("导出"), m_panel), ExportId);
    m_showGrid->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    m_showChart->setIcon(style()->standardIcon(QStyle::SP_FileDialogInfoView));
    m_export->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));

    add(filters, ProjectId, m_project);
    add(filters, StatusId, m_status);
    add(filters, ResponsibleId, m_responsible);
    // The me button sits 2 pixels after the responsible combo, next to the list it sets.
    filters->addSpacing(2);
    filters->addWidget(m_me);
    add(filters, DetectorId, m_detector);
    // The stretch pushes the three buttons to the right edge of the first row.
    filters->addStretch(1);
    filters->addWidget(m_showGrid);
    filters->addWidget(m_showChart);
    filters->addWidget(m_export);

    add(looks, StartId, m_start);
    add(looks, EndId, m_end);
    add(looks, TypeId, m_type);
    add(looks, ChartTypeId, m_chartType);
    looks->addSpacing(6);
    looks->addWidget(m_threeD);
    looks->addWidget(m_labelLayout);
    looks->addStretch(1);

    // The grid and the chart get the same rectangle in LayoutResult. The chart starts hidden, so
    // the grid is what shows first.
    m_grid = new CResultGrid(m_context, this);
    m_grid->setObjectName(QString::number(GridId));
    m_grid->horizontalHeader()->setSortIndicatorShown(true);
    m_chart = new CChartViewControl(this);
    m_chart->setObjectName(QString::number(ChartId));
    m_chart->hide();
    // The builder draws into the chart control; RunStatistic sets this again before each draw.
    m_builder.SetViewer(m_chart);

    connect(m_showGrid, &QPushButton::clicked, this, &CQueryDefectForm::OnShowGrid);
    connect(m_showChart, &QPushButton::clicked, this, &CQueryDefectForm::OnShowChart);
    connect(m_me, &QPushButton::clicked, this, &CQueryDefectForm::OnPickMe);
    connect(m_export, &QPushButton::clicked, this, &CQueryDefectForm::OnExport);
    // A change of chart type redraws the last counts without a new query.
    connect(m_chartType, &QComboBox::currentIndexChanged, this, &CQueryDefectForm::OnChartType);
}

void CQueryDefectForm::FillLists()
{
    // Projects and statuses come from the context's cached result sets, not from a new query.
    FillComboFromResult(m_context.m_projects, "PRJ_NAME", m_project, 1, 0);
    FillComboFromResult(m_context.m_statuses, "PARAMETER_NAME", m_status, 1, 0);
    // Both user combos get the placeholder first, then every cached user except admin. The
    // placeholder's index 0 is what FillControls selects.
    for (QComboBox* combo : {m_responsible, m_detector}) {
        combo->clear();
        combo->addItem(CStatisticsSql::NoChoice());
        for (int row = 0; row < m_context.m_users.GetRowCount(); ++row) {
            const QString name = ToQt(m_context.m_users.GetValue(row, "USER_NAME"));
            if (name != QLatin1String("admin")) combo->addItem(name);
        }
    }
}

void CQueryDefectForm::RefillLookups()
{
    // The four texts are taken before FillLists clears the combos, then chosen again by text.
    QComboBox* const lists[] = {m_project, m_status, m_responsible, m_detector};
    QStringList chosen;
    for (QComboBox* combo : lists) chosen << GetComboText(combo);
    FillLists();
    for (int i = 0; i < chosen.size(); ++i) LookupLists::ChooseAgain(lists[i], chosen[i]);
}

void CQueryDefectForm::FillControls()
{
    FillLists();
    for (QComboBox* combo : {m_project, m_status, m_responsible, m_detector}) combo->setCurrentIndex(0);
    m_type->addItems(CStatisticsSql::StatisticNames());
    m_type->setCurrentIndex(0);
    m_chartType->addItems(CStatisticsSql::ChartNames());
    m_chartType->setCurrentIndex(0);

    ApplyDialogLook(this, m_context);
    ApplyButtonFace(m_context, {m_showGrid, m_export, m_me, m_showChart});

    // From the first day of the month three months back to now.
    const QDateTime now = QDateTime::currentDateTime();
    m_end->setDateTime(now);
    int year = now.date().year();
    int month = now.date().month();
    // PrevMonth is applied three times to the current year and month. The start is then day 1 of
    // that month, and the end is now.
    for (int i = 0; i < 3; ++i) PrevMonth(year, month, year, month);
    m_start->setDateTime(QDateTime(QDate(year, month, 1), QTime(1, 1, 1)));
}

void CQueryDefectForm::LocalizeCaptions()
{
    // The panel has no slot of this name: no recursion.
    CLocalizer::Apply(m_panel, m_context);
    // The me button has no label of its own, so its text goes into the tooltip.
    m_me->setToolTip(m_context.Text(MeId));
}

void CQueryDefectForm::resizeEvent(QResizeEvent* event)
{
    // The base handler runs first; then the panel, grid and chart are placed again.
    QWidget::resizeEvent(event);
    LayoutResult();
    // The chart drawn last is drawn again at the new size, so that it fits.
    if (m_chartSize.isValid() && m_chartSize != ChartArea().size()) DrawChart();
}

QSize CQueryDefectForm::minimumSizeHint() const
{
    // The strip above the result never squeezes its controls together.
    return QSize(m_panel->minimumSizeHint().width(), kTopArea + 100);
}

QRect CQueryDefectForm::ChartArea() const
{
    // Example: an 800x600 view gives QRect(0, 75, 800, 525). A view shorter than 76 pixels still
    // gives a height of 1, so the builder is never asked for a zero size.
    return QRect(0, kTopArea, std::max(1, width()), std::max(1, height() - kTopArea));
}

void CQueryDefectForm::DrawChart()
{
    const QSize size = ChartArea().size();
    // The size is recorded before drawing, so resizeEvent can compare against it.
    m_chartSize = size;
    const CListString title = ToList(m_lastTitle);
    // The kind is matched against the chart combo's text; any text other than the pie or line
    // entries draws bars.
    if (m_chartKind == QStringLiteral("饼图"))
        m_builder.DrawPieChart(size.width(), size.height(), m_series, title);
    else if (m_chartKind == QStringLiteral("曲线图"))
        m_builder.DrawLineChart(size.width(), size.height(), m_series, title);
    else
        m_builder.DrawBarChart(size.width(), size.height(), m_series, title);
}

void CQueryDefectForm::LayoutResult()
{
    // The strip has a fixed height of kTopArea and does not follow its layout's wishes.
    m_panel->setGeometry(0, 0, width(), kTopArea);
    m_grid->setGeometry(ChartArea());
    m_chart->setGeometry(ChartArea());
}

void CQueryDefectForm::OnShowGrid()
{
    m_chart->hide();
    m_grid->show();
    // Both buttons run the statistic again, so switching between grid and chart always re-queries.
    RunStatistic();
}

void CQueryDefectForm::OnShowChart()
{
    m_chart->show();
    m_grid->hide();
    RunStatistic();
}

void CQueryDefectForm::OnChartType()
{
    // The counts already shown, drawn again as the chosen kind; nothing to
    // draw before the first statistic.
    if (!m_chartSize.isValid()) return;
    m_chartKind = m_chartType->currentText();
    DrawChart();
}

void CQueryDefectForm::OnPickMe()
{
    // Selects the logged-in user's name in the responsible combo.
    SelectComboText(m_responsible, m_context.m_userName, 1);
}

bool CQueryDefectForm::RunStatistic()
{
    // With no statistic chosen, or a name CStatisticsSql does not know, nothing runs: no cursor,
    // no query, and false.
    if (m_type->currentIndex() < 0) return false;
    const int statistic = CStatisticsSql::StatisticOf(m_type->currentText());
    if (statistic < 0) return false;
    CWaitCursor wait;

    StatisticsFilter filter;
    filter.project = m_project->currentText();
    filter.status = m_status->currentText();
    filter.responsible = m_responsible->currentText();
    filter.detector = m_detector->currentText();
    filter.start = m_start->date();
    filter.end = m_end->date();
    // The filter text is built for the chosen statistic, because each statistic filters its own
    // columns.
    const QString sql = CStatisticsSql::Statement(statistic, CStatisticsSql::FilterText(filter, statistic));

    CResultSet result;
    // The busy flag is raised only around the request, and it is lowered before any error is
    // shown.
    m_context.SetBusy(1);
    const int rows = m_context.m_http.Select(sql.toUtf8().constData(), result, m_context.m_lastError);
    m_context.SetBusy(0);
    // A negative count means failure. The error is shown, and the last SQL, the series and the
    // chart stay as they were.
    if (rows < 0) {
        m_context.ShowMessage(ToQt(m_context.m_lastError));
        return false;
    }
    m_lastSql = sql;

    ChartSeries series;
    // Column 0 is the label and column 1 the count. The count is parsed with atof, so text that is
    // not a number counts as 0.
    for (int row = 0; row < result.GetRowCount(); ++row)
        series.AddValue(result.GetValueAt(row, 0), std::atof(result.GetValueAt(row, 1).CStr()));
    m_lastTitle = CStatisticsSql::Title(statistic, filter.project);

    QVector<QPair<QString, double>> pairs;
    for (const ChartEntry& entry : series.m_entries) pairs.append({ToQt(entry.label), entry.value});

    // The look is taken from the check boxes only here, so toggling one has no effect until the
    // next run.
    m_builder.SetBarMode(1);
    m_builder.Set3D(m_threeD->isChecked() ? 1 : 0);
    m_builder.SetPieLabelLayout(m_labelLayout->isChecked() ? 1 : 0);
    m_builder.SetViewer(m_chart);
    m_chartKind = m_chartType->currentText();
    m_series = series;
    // The size is cleared so that DrawChart records the current one. Until the first successful
    // run it stays invalid, which keeps OnChartType and resizeEvent from drawing.
    m_chartSize = QSize();
    DrawChart();
    m_grid->ShowPairs(pairs, CStatisticsSql::NoChoice(), QStringLiteral("数量(个)"));
    return true;
}

void CQueryDefectForm::OnExport()
{
    // A non-native save dialog, where a name without a suffix gets .png.
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("png"));
    dialog.setNameFilters({QStringLiteral("png图片文件 (*.png)"), QStringLiteral("所有文件 (*.*)")});
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Cancelling, or accepting without a file, does nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    ExportTo(dialog.selectedFiles().first());
}

bool CQueryDefectForm::ExportTo(const QString& path)
{
    // The builder copies its last image to the path. A message is shown either way, and on failure
    // it carries the builder's own error.
    if (m_builder.CopyImage(path)) {
        m_context.ShowMessage(QStringLiteral("导出成功"));
        return true;
    }
    // A failed copy is said, not passed over.
    m_context.ShowMessage(m_context.Text(ExportFailedTextId) + QStringLiteral("\n") + m_builder.LastError());
    return false;
}

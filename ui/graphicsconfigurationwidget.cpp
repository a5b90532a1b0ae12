/*
 * Lets the user choose the visible graph rows by title, in one column of check boxes per group.
 * The stored choice is first translated to the current language, then each box starts from it.
 * Every toggle goes through updateGroupState, which keeps m_visibleHeaders and the group's own box
 * in step with the members. The set is written back to the settings when the dialog is destroyed.
 */
#include "graphicsconfigurationwidget.h"

#include "emotionvocabulary.h"
#include "faceprocessor.h"
#include "sorvexsettings.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QHash>
#include <QSharedPointer>
#include <QTranslator>
#include <QVBoxLayout>

GraphicsConfigurationWidget::GraphicsConfigurationWidget(bool hasEyeTracking, bool hasNpd,
                                                         QWidget *parent)
    : QDialog(parent)
{
    // Has to precede the groups, since addGroup takes the initial state of each box from this set.
    m_visibleHeaders = storedHeaders();
    new QHBoxLayout(this);

    QStringList emotions;
    for (int e = 0; e < emotionCount; ++e)
        emotions << emotionDisplayName(e);
    QStringList aus;
    const QMap<int, QString> descriptions = FaceProcessor::AUDescriptions();
    const QMap<QString, int> names = FaceProcessor::AUNames();
    // The map iterates in key order, so the rows are sorted by name as text. The same joined text
    // is what gets stored.
    for (auto it = names.begin(); it != names.end(); ++it)
        aus << it.key() + QLatin1Char(' ') + descriptions.value(it.value());
    addGroup(tr("Все эмоции"), emotions);
    addGroup(tr("Все двигательные юниты"), aus);
    addGroup(tr("Все углы"), angleTitles());
    // A group left out keeps its stored choice: no box removes its titles from m_visibleHeaders,
    // and the destructor writes them back.
    if (hasEyeTracking)
        addGroup(tr("Данные трекера"), eyeTrackingTitles());
    if (hasNpd)
        addGroup(tr("Все данные NPD"), npdTitles());
}

GraphicsConfigurationWidget::~GraphicsConfigurationWidget()
{
    // Runs however the dialog was closed, so there is no way to discard changes. Titles A and B
    // become "A;B;" in no fixed order, so a title must not contain a semicolon itself. An empty
    // set stores an empty text.
    QString text;
    for (const QString &title : qAsConst(m_visibleHeaders))
        text += title + QLatin1Char(';');
    SorvexSettings::instance()->setVisibleHeaders(text);
}

namespace {

// Must equal the context in the QT_TRANSLATE_NOOP marks below, or the lookups miss and return the
// source text.
const char *const context = "GraphicsConfigurationWidget";
const char *const angleSources[] = {
    QT_TRANSLATE_NOOP("GraphicsConfigurationWidget", "Наклон по вертикали (x)"),
    QT_TRANSLATE_NOOP("GraphicsConfigurationWidget", "Поворот по горизонтали (y)"),
    QT_TRANSLATE_NOOP("GraphicsConfigurationWidget", "Вращение головы (z)")
};
const char *const eyeTrackingSources[] = {
    QT_TRANSLATE_NOOP("GraphicsConfigurationWidget", "Взгляд (x)"),
    QT_TRANSLATE_NOOP("GraphicsConfigurationWidget", "Взгляд (y)"),
    QT_TRANSLATE_NOOP("GraphicsConfigurationWidget", "Левый зрачок (mm)"),
    QT_TRANSLATE_NOOP("GraphicsConfigurationWidget", "Правый зрачок (mm)")
};
const char *const npdSources[] = { QT_TRANSLATE_NOOP("GraphicsConfigurationWidget",
                                                     "concentration"),
                                   QT_TRANSLATE_NOOP("GraphicsConfigurationWidget", "meditation") };

// The marks only register the texts for translation; the lookup happens here, so titles follow the
// language installed at the time of the call. The array length is deduced, so a source can be
// added without changing a count.
template<size_t n>
QStringList translated(const char *const (&sources)[n])
{
    QStringList titles;
    for (const char *source : sources)
        titles << QCoreApplication::translate(context, source);
    return titles;
}

// A translated title: its context and source text.
struct TitleSource
{
    QByteArray context;
    QByteArray source;
};

// A group with translated titles has to be listed here, or its stored choice is lost when the
// language changes.
QList<TitleSource> translatedTitles()
{
    QList<TitleSource> titles;
    for (const QString &key : emotionKeys)
        titles << TitleSource { "Emotion", key.toUtf8() };
    for (const char *source : angleSources)
        titles << TitleSource { context, source };
    for (const char *source : eyeTrackingSources)
        titles << TitleSource { context, source };
    for (const char *source : npdSources)
        titles << TitleSource { context, source };
    return titles;
}

// Every catalogue built into the program, loaded but not installed.
QList<QSharedPointer<QTranslator>> catalogues()
{
    QList<QSharedPointer<QTranslator>> list;
    const QDir folder(QStringLiteral(":/i18n"));
    for (const QString &name : folder.entryList({ QStringLiteral("sorvex_*.qm") }, QDir::Files)) {
        auto translator = QSharedPointer<QTranslator>::create();
        // A catalogue that fails to load is skipped; its spellings then stay unknown.
        if (translator->load(folder.filePath(name)))
            list << translator;
    }
    return list;
}

} // namespace

QStringList GraphicsConfigurationWidget::angleTitles()
{
    return translated(angleSources);
}

QStringList GraphicsConfigurationWidget::eyeTrackingTitles()
{
    return translated(eyeTrackingSources);
}

QStringList GraphicsConfigurationWidget::npdTitles()
{
    return translated(npdSources);
}

QSet<QString> GraphicsConfigurationWidget::currentTitles(const QString &stored)
{
    // Each title as any catalogue (or the source text) spells it, to the current one.
    QHash<QString, QString> current;
    const QList<QSharedPointer<QTranslator>> all = catalogues();
    for (const TitleSource &title : translatedTitles()) {
        const char *source = title.source.constData();
        const QString now = QCoreApplication::translate(title.context.constData(), source);
        // Say the source text is S, an older language spells it T1 and the current one T2. The
        // hash then maps S, T1 and T2 to T2, so a choice stored as T1 is found again as T2.
        current.insert(QString::fromUtf8(title.source), now);
        for (const QSharedPointer<QTranslator> &catalogue : all) {
            const QString spelled = catalogue->translate(title.context.constData(), source);
            // A catalogue without an entry for the title returns an empty text, which is no
            // spelling.
            if (!spelled.isEmpty())
                current.insert(spelled, now);
        }
    }
    QSet<QString> titles;
    // Titles spelled alike in every language (the AU rows) and unknown ones stay as stored.
    for (const QString &title : stored.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        titles.insert(current.value(title, title));
    return titles;
}

QSet<QString> GraphicsConfigurationWidget::storedHeaders()
{
    return currentTitles(SorvexSettings::instance()->getVisibleHeaders());
}

void GraphicsConfigurationWidget::addGroup(const QString &title, const QStringList &members)
{
    auto *column = new QVBoxLayout;
    QCheckBox *group = createCheckBox(title);
    group->setStyleSheet(QStringLiteral("QCheckBox { font: bold }"));
    column->addWidget(group);
    m_groups << group;
    for (const QString &member : members) {
        auto *box = new QCheckBox(member, this);
        // Set before the connection exists, so the handler does not run while the box is still
        // missing from m_groupMembers. The direct call below does that work once the box is
        // listed.
        box->setChecked(m_visibleHeaders.contains(member));
        connect(box, &QCheckBox::toggled, this,
                [this, member, group](bool checked) { updateGroupState(member, group, checked); });
        m_groupMembers[group] << box;
        column->addWidget(box);
        updateGroupState(member, group, box->isChecked());
    }
    column->addStretch();
    static_cast<QHBoxLayout *>(layout())->addLayout(column);
}

QCheckBox *GraphicsConfigurationWidget::createCheckBox(const QString &title)
{
    auto *group = new QCheckBox(title, this);
    group->setTristate(false);
    connect(group, &QCheckBox::stateChanged, this, [this, group](int state) {
        // The partial state only reports mixed members and must not be copied to them. Clicking a
        // partial group box moves it on to checked, which checks all members.
        if (state == Qt::PartiallyChecked)
            return;
        const QList<QCheckBox *> boxes = m_groupMembers.value(group);
        for (QCheckBox *box : boxes)
            box->setCheckState(Qt::CheckState(state));
    });
    return group;
}

void GraphicsConfigurationWidget::updateGroupState(const QString &title, QCheckBox *group,
                                                   bool checked)
{
    if (checked)
        m_visibleHeaders.insert(title);
    else
        m_visibleHeaders.remove(title);
    const QList<QCheckBox *> boxes = m_groupMembers.value(group);
    const Qt::CheckState first = boxes.isEmpty() ? Qt::Unchecked : boxes.first()->checkState();
    bool same = true;
    // Members checked, unchecked, checked differ from the first one, so the group becomes partial;
    // a group without members counts as unchecked.
    for (QCheckBox *box : boxes)
        same = same && box->checkState() == first;
    // Without the blocker, the state set here would reach the group's stateChanged handler and be
    // written back to the members as if the user had clicked the group.
    const QSignalBlocker blocker(group);
    if (same) {
        // With tristate off, the next click goes straight to the opposite state instead of passing
        // through partial.
        group->setTristate(false);
        group->setCheckState(first);
    } else {
        group->setTristate(true);
        group->setCheckState(Qt::PartiallyChecked);
    }
}

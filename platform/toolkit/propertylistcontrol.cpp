#include "propertylistcontrol.h"

#include "abstractsettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMetaEnum>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

// Dynamic property in which showValue() leaves the value as read from the object, before the
// editor rounds, clamps or converts it.
const char *const valueProperty = "propertyListValue";

// "1.Common" is shown as "Common" unless the catalogue says otherwise.
QString categoryTitle(const QString &category)
{
    // translate() returns the source text when the catalogue has no entry, so an equal result
    // means "not translated".
    const QString translated = QCoreApplication::translate("Generic", category.toUtf8());
    if (translated != category)
        return translated;
    // Only digits followed by a dot at the very start are cut; remove() works in place, hence the
    // copy below.
    static const QRegularExpression order(QStringLiteral("^\\d+\\."));
    return QString(category).remove(order);
}

// Turning the wheel over the window scrolls it; an editor that merely passes under the
// pointer must not take the turn (and store a new value). Such editors take the wheel only
// once they have focus, which a click or Tab gives them, not the wheel.
void takeWheelOnlyWithFocus(QWidget *editor, QObject *filter)
{
    // StrongFocus leaves out the wheel. With WheelFocus a turn of the wheel would itself give the
    // focus that eventFilter() tests for.
    editor->setFocusPolicy(Qt::StrongFocus);
    editor->installEventFilter(filter);
}

// A unit as the class information "Suffix" declares it, as shown after the number. Leading
// markers: "!" keeps the unit as it stands (a sign such as "°" has no translation), "-" puts
// it right after the number ("20°", not "20 °").
QString shownSuffix(const QString &declared)
{
    bool translated = true;
    bool spaced = true;
    int start = 0;
    for (; start < declared.size(); ++start) {
        if (declared.at(start) == QLatin1Char('!'))
            translated = false;
        else if (declared.at(start) == QLatin1Char('-'))
            spaced = false;
        else
            break;
    }
    const QString unit = declared.mid(start);
    if (unit.isEmpty())
        return QString();
    const QString text = translated ? QCoreApplication::translate("Generic", unit.toUtf8()) : unit;
    return spaced ? QLatin1Char(' ') + text : text;
}

// Finds the fewest decimals that show the step exactly, between 1 and 6. For 0.25 the products
// 0.25 and 2.5 are not whole but 25 is, which gives 2; a step of 5 is whole at once and is raised
// to 1.
int decimalsFor(double step)
{
    // Written as a negation so that NaN, which fails every comparison, also ends here.
    if (!(step > 0) || !std::isfinite(step))
        return 2;
    int decimals = 0;
    // The tolerance absorbs binary rounding in the product; the limit of 6 ends the loop for steps
    // such as 1/3 that never become whole.
    while (decimals < 6 &&
           std::fabs(step * std::pow(10.0, decimals) -
                     std::round(step * std::pow(10.0, decimals))) > 1e-9)
        ++decimals;
    return std::max(decimals, 1);
}

} // namespace

// The cast picks the QObject overload; without it this constructor would delegate to itself.
PropertyListControl::PropertyListControl(AbstractSettings *settings, const QString &property,
                                         ViewMode mode, QWidget *parent)
    : PropertyListControl(static_cast<QObject *>(settings), property, mode, parent)
{ }

PropertyListControl::PropertyListControl(QObject *settings, const QString &property, ViewMode mode,
                                         QWidget *parent)
    : QWidget(parent), m_settings(settings), m_mode(mode)
{
    // Rows are created only here. Later changes refresh values and visibility but add or remove no
    // row.
    build(property);
}

PropertyListControl::~PropertyListControl()
{
    // The editors outlive this part of the object: the base destructor takes the focus from
    // them, and a number field then reports its editing finished to members already gone.
    const QList<QObject *> editors = findChildren<QObject *>();
    // Cuts only the connections that end at this object, lambdas with this as context included;
    // those between children, such as slider to text, stay.
    for (QObject *editor : editors)
        QObject::disconnect(editor, nullptr, this, nullptr);
}

// Looks up the class information entry named property plus entry, so "volume" and "Minimum" read
// "volumeMinimum". A missing entry and an empty one both give an empty string. The search starts
// at the most derived class, so a subclass can override an inherited entry.
QString PropertyListControl::info(const QString &property, const char *entry) const
{
    const QMetaObject *meta = m_settings->metaObject();
    const int index = meta->indexOfClassInfo((property + QLatin1String(entry)).toUtf8());
    return index < 0 ? QString() : QString::fromUtf8(meta->classInfo(index).value());
}

void PropertyListControl::build(const QString &only)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Without an object the widget stays empty, but it still has its layout.
    if (!m_settings)
        return;
    const QMetaObject *meta = m_settings->metaObject();

    if (m_mode == SingleProperty) {
        // An unknown name gives -1 and leaves the widget without a row.
        const int index = meta->indexOfProperty(only.toUtf8());
        if (index >= 0)
            if (QWidget *row = createRow(meta->property(index), this))
                outer->addWidget(row);
        updateVisibility();
        return;
    }

    // Categories in the order of their names ("1.Common" before "2.View"); properties in
    // declaration order within each.
    QMap<QString, QList<QMetaProperty>> byCategory;
    // Starts past the properties of QObject itself, which keeps objectName out of the list.
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (info(property.name(), "NotVisible") == QLatin1String("true"))
            continue;
        if (!only.isEmpty() && only != QLatin1String(property.name()))
            continue;
        // An empty key means "no group box": PlainList puts everything there, and CategorizedList
        // the properties without a category, which sort first. Keys compare as text, so "10.X"
        // comes before "2.X".
        byCategory[m_mode == PlainList ? QString() : info(property.name(), "Category")] << property;
    }

    auto *area = new QScrollArea(this);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(area);
    auto *column = new QVBoxLayout(content);
    for (auto it = byCategory.cbegin(); it != byCategory.cend(); ++it) {
        // Keeps the raw key with its number; only the group title goes through categoryTitle().
        m_categories << it.key();
        QWidget *holder = content;
        QVBoxLayout *rows = column;
        if (!it.key().isEmpty()) {
            auto *group = new QGroupBox(categoryTitle(it.key()), content);
            group->setObjectName(it.key());
            rows = new QVBoxLayout(group);
            holder = group;
            column->addWidget(group);
        }
        for (const QMetaProperty &property : it.value())
            if (QWidget *row = createRow(property, holder))
                rows->addWidget(row);
    }
    // Takes up the spare height, so that a short list stays at the top instead of spreading out.
    column->addStretch(1);
    area->setWidget(content);
    outer->addWidget(area);
    updateVisibility();
}

QWidget *PropertyListControl::createRow(const QMetaProperty &property, QWidget *parent)
{
    // Created without a parent; adding it to the layout below makes row its owner.
    QWidget *editor = createEditor(property, nullptr);
    if (!editor)
        return nullptr;
    const QString name = QString::fromUtf8(property.name());
    auto *row = new QWidget(parent);
    row->setObjectName(name + QLatin1String("Row"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(QCoreApplication::translate("Generic", property.name()), row);
    label->setObjectName(name + QLatin1String("Label"));
    // In a list the common minimum lines up the editors of different rows; a single row has
    // nothing to line up with.
    label->setMinimumWidth(m_mode == SingleProperty ? 0 : 160);
    layout->addWidget(label);
    layout->addWidget(editor, 1);
    editor->setObjectName(name);
    // A property without a setter is disabled whatever "Editable" says; its value is still shown
    // and refreshed.
    editor->setEnabled(property.isWritable() && info(name, "Editable") != QLatin1String("false"));

    Row entry;
    entry.property = property;
    entry.row = row;
    entry.editor = editor;
    const QString binding = info(name, "VisibleBinded");
    const int colon = binding.indexOf(QLatin1Char(':'));
    // Splits at the first colon: "Other:1" gives "Other" and "1", and further colons stay in the
    // value. Without a colon, or with nothing before it, the row has no binding and is always
    // shown.
    if (colon > 0) {
        entry.bindProperty = binding.left(colon);
        entry.bindValue = binding.mid(colon + 1);
        const int bound = m_settings->metaObject()->indexOfProperty(entry.bindProperty.toUtf8());
        // The bound property is watched even when it has no row in this view; otherwise its
        // changes would not show or hide this row.
        if (bound >= 0)
            watch(m_settings->metaObject()->property(bound));
    }
    m_rows << entry;
    // The editor's signals are already connected here; m_updating, set inside, keeps the first
    // fill from being stored as an edit.
    showValue(entry);
    watch(property);
    return row;
}

QWidget *PropertyListControl::createEditor(const QMetaProperty &property, QWidget *parent)
{
    const QString name = QString::fromUtf8(property.name());
    const QString special = info(name, "SpecialType");
    const QString suffix = shownSuffix(info(name, "Suffix"));
    bool ok = false;

    if (property.isEnumType()) {
        auto *box = new QComboBox(parent);
        const QMetaEnum meta = property.enumerator();
        for (int i = 0; i < meta.keyCount(); ++i)
            box->addItem(QCoreApplication::translate(meta.name(), meta.key(i)), meta.value(i));
        takeWheelOnlyWithFocus(box, this);
        connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                [this, name, box](int index) {
                    if (index >= 0)
                        write(name, box->itemData(index));
                });
        return box;
    }

    switch (int(property.userType())) {
    case QMetaType::Bool: {
        auto *box = new QCheckBox(parent);
        connect(box, &QCheckBox::clicked, this, [this, name](bool on) { write(name, on); });
        return box;
    }
    case QMetaType::Int: {
        const int minimum = info(name, "Minimum").toInt(&ok);
        const int lo = ok ? minimum : std::numeric_limits<int>::min();
        const int maximum = info(name, "Maximum").toInt(&ok);
        const int hi = ok ? maximum : std::numeric_limits<int>::max();
        const int step = std::max(1, info(name, "Step").toInt());
        if (special == QLatin1String("Slider")) {
            auto *holder = new QWidget(parent);
            auto *layout = new QHBoxLayout(holder);
            layout->setContentsMargins(0, 0, 0, 0);
            auto *slider = new QSlider(Qt::Horizontal, holder);
            slider->setObjectName(name + QLatin1String("Slider"));
            slider->setRange(lo, hi);
            slider->setSingleStep(step);
            takeWheelOnlyWithFocus(slider, this);
            auto *text = new QLabel(holder);
            text->setMinimumWidth(50);
            layout->addWidget(slider, 1);
            layout->addWidget(text);
            connect(slider, &QSlider::valueChanged, text,
                    [text, suffix](int value) { text->setText(QString::number(value) + suffix); });
            // Every stored change writes the settings file: a drag stores once, at its end.
            connect(slider, &QSlider::valueChanged, this, [this, name, slider](int value) {
                if (!m_updating && !slider->isSliderDown())
                    write(name, value);
            });
            connect(slider, &QSlider::sliderReleased, this,
                    [this, name, slider] { write(name, slider->value()); });
            return holder;
        }
        auto *spin = new QSpinBox(parent);
        takeWheelOnlyWithFocus(spin, this);
        spin->setRange(lo, hi);
        spin->setSingleStep(step);
        spin->setSuffix(suffix);
        connect(spin, &QSpinBox::editingFinished, this,
                [this, name, spin] { write(name, spin->value()); });
        // Arrow clicks and wheel turns commit at once; typing waits for Enter or focus loss.
        spin->setKeyboardTracking(false);
        connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this,
                [this, name](int value) { write(name, value); });
        return spin;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double minimum = info(name, "Minimum").toDouble(&ok);
        const double lo = ok ? minimum : -1e12;
        const double maximum = info(name, "Maximum").toDouble(&ok);
        const double hi = ok ? maximum : 1e12;
        const double step = info(name, "Step").toDouble(&ok);
        auto *spin = new QDoubleSpinBox(parent);
        takeWheelOnlyWithFocus(spin, this);
        spin->setDecimals(decimalsFor(ok ? step : 0.01));
        spin->setRange(lo, hi);
        if (ok && step > 0)
            spin->setSingleStep(step);
        spin->setSuffix(suffix);
        connect(spin, &QDoubleSpinBox::editingFinished, this,
                [this, name, spin] { write(name, spin->value()); });
        spin->setKeyboardTracking(false);
        connect(spin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                [this, name](double value) { write(name, value); });
        return spin;
    }
    case QMetaType::QString: {
        if (special == QLatin1String("PickFolder"))
            return createFolderEditor(property, parent);
        auto *line = new QLineEdit(parent);
        connect(line, &QLineEdit::editingFinished, this,
                [this, name, line] { write(name, line->text()); });
        return line;
    }
    default:
        break;
    }
    // Types without an editor are shown as text.
    return new QLabel(parent);
}

// Offers two ways to enter a path, typing and the folder dialog; both end in write().
QWidget *PropertyListControl::createFolderEditor(const QMetaProperty &property, QWidget *parent)
{
    const QString name = QString::fromUtf8(property.name());
    auto *holder = new QWidget(parent);
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto *line = new QLineEdit(holder);
    line->setObjectName(name + QLatin1String("Path"));
    auto *browse = new QToolButton(holder);
    browse->setObjectName(name + QLatin1String("Browse"));
    browse->setText(QStringLiteral("..."));
    browse->setToolTip(tr("Выбрать папку"));
    layout->addWidget(line, 1);
    layout->addWidget(browse);
    connect(line, &QLineEdit::editingFinished, this,
            [this, name, line] { write(name, line->text()); });
    // The chosen folder is not put into the field here: write() stores it and shows what the
    // object kept. A cancelled dialog returns an empty string and changes nothing.
    connect(browse, &QToolButton::clicked, this, [this, name, line] {
        const QString folder =
            QFileDialog::getExistingDirectory(this, tr("Выбрать папку"), line->text());
        if (!folder.isEmpty())
            write(name, folder);
    });
    return holder;
}

// Sees the editors registered by takeWheelOnlyWithFocus(). Wheel turns over a focused editor, and
// all other events, go on as usual.
bool PropertyListControl::eventFilter(QObject *watched, QEvent *event)
{
    auto *editor = qobject_cast<QWidget *>(watched);
    if (event->type() == QEvent::Wheel && editor && !editor->hasFocus()) {
        // Ignored and filtered: the editor does not see it, its parents (the scroll area)
        // do.
        event->ignore();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PropertyListControl::write(const QString &property, const QVariant &value)
{
    // m_updating breaks the loop from showValue() through the editor's signal back to here;
    // m_settings turns null by itself when the object is destroyed.
    if (m_updating || !m_settings)
        return;
    const int index = m_settings->metaObject()->indexOfProperty(property.toUtf8());
    if (index < 0)
        return;
    // The setter clamps and stores; the kept value is shown again below.
    if (auto *settings = qobject_cast<AbstractSettings *>(m_settings))
        settings->setValue(property, value);
    else
        m_settings->metaObject()->property(index).write(m_settings, value);
    // If 150 is entered and the setter keeps 100, the editor goes back to 100. This is needed even
    // with change signals, because a setter that keeps its old value may emit none.
    for (const Row &row : qAsConst(m_rows))
        if (row.property.name() == property)
            showValue(row);
    // The new value may decide whether other rows are shown.
    updateVisibility();
}

void PropertyListControl::showValue(const Row &row)
{
    if (!m_settings)
        return;
    const QVariant value = row.property.read(m_settings);
    // The earlier state is restored at the end instead of plain false, so a nested call cannot
    // lift the guard of an outer one.
    const bool updating = m_updating;
    m_updating = true;
    QWidget *editor = row.editor;
    // A value without an item gives -1 and clears the selection. The direct casts must come before
    // the findChild() searches: a spin box has a line edit inside, which would be taken for a
    // folder path.
    if (auto *box = qobject_cast<QComboBox *>(editor))
        box->setCurrentIndex(box->findData(value.toInt()));
    else if (auto *check = qobject_cast<QCheckBox *>(editor))
        check->setChecked(value.toBool());
    else if (auto *spin = qobject_cast<QSpinBox *>(editor))
        spin->setValue(value.toInt());
    else if (auto *spin = qobject_cast<QDoubleSpinBox *>(editor))
        spin->setValue(value.toDouble());
    else if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setText(value.toString());
    else if (auto *slider = editor->findChild<QSlider *>()) {
        slider->setValue(value.toInt());
        // setValue() emits nothing when the value stays the same. A slider ranged 10 to 100
        // already stands at 10, so a property of 10 would leave the text empty without this
        // signal; m_updating keeps it from being stored.
        emit slider->valueChanged(slider->value());
    } else if (auto *path = editor->findChild<QLineEdit *>())
        path->setText(value.toString());
    else if (auto *label = qobject_cast<QLabel *>(editor))
        label->setText(value.toString());
    editor->setProperty(valueProperty, value);
    m_updating = updating;
}

bool PropertyListControl::bindingHolds(const Row &row) const
{
    if (row.bindProperty.isEmpty())
        return true;
    const QVariant value = m_settings->property(row.bindProperty.toUtf8());
    // A binding to a property the object does not have is ignored, and the row stays visible.
    if (!value.isValid())
        return true;
    if (value.userType() == QMetaType::Bool) {
        // For a bool, "1" and "true" in any letter case mean true, and any other text means false.
        const QString wanted = row.bindValue.trimmed().toLower();
        return value.toBool() == (wanted == QLatin1String("1") || wanted == QLatin1String("true"));
    }
    // Other types compare as exact text: the number 2 matches "2" but not "02".
    return value.toString() == row.bindValue;
}

void PropertyListControl::updateVisibility()
{
    // Checks all rows, whichever property changed. Hiding the row widget hides label and editor
    // together.
    for (const Row &row : qAsConst(m_rows))
        row.row->setVisible(bindingHolds(row));
}

void PropertyListControl::watch(const QMetaProperty &property)
{
    // A property can come here twice, for its own row and as another row's binding; a second
    // connection would only refresh twice.
    if (!property.hasNotifySignal() || m_signalToProperty.contains(property.notifySignalIndex()))
        return;
    m_signalToProperty.insert(property.notifySignalIndex(), QString::fromUtf8(property.name()));
    // The signal is known only as a QMetaMethod, so the slot must be one too. It is found by its
    // text signature, which has to follow any renaming of the slot.
    const int slot = metaObject()->indexOfSlot("onPropertyChanged()");
    QObject::connect(m_settings, property.notifySignal(), this, metaObject()->method(slot));
}

void PropertyListControl::onPropertyChanged()
{
    // The signal's index tells which property changed, so this works only when called by a signal.
    // A bound property without a row matches nothing below and affects visibility alone.
    const QString name = m_signalToProperty.value(senderSignalIndex());
    for (const Row &row : qAsConst(m_rows))
        if (row.property.name() == name)
            showValue(row);
    updateVisibility();
}

// For a slider or folder property this is the holder widget, not the slider or line edit inside.
QWidget *PropertyListControl::editorFor(const QString &property) const
{
    for (const Row &row : m_rows)
        if (row.property.name() == property)
            return row.editor;
    return nullptr;
}

QWidget *PropertyListControl::rowFor(const QString &property) const
{
    for (const Row &row : m_rows)
        if (row.property.name() == property)
            return row.row;
    return nullptr;
}

// Lists the rows in creation order, including those a binding hides at the moment.
QStringList PropertyListControl::shownProperties() const
{
    QStringList names;
    for (const Row &row : m_rows)
        names << QString::fromUtf8(row.property.name());
    return names;
}

// Raw keys in display order. PlainList yields one empty string when it has properties,
// SingleProperty nothing.
QStringList PropertyListControl::categories() const
{
    return m_categories;
}

#pragma once

#include <QHash>
#include <QMetaProperty>
#include <QPointer>
#include <QString>
#include <QWidget>

class AbstractSettings;

// The generic settings editor: one editor per Qt property of a settings object, driven by
// the class information of the object's class. For a property P it reads the entries P
// followed by "Category", "Minimum", "Maximum", "Step", "Suffix", "SpecialType"
// ("PickFolder": a folder chooser; "Slider": a slider for a number), "NotVisible" ("true":
// never shown in the list), "Editable" ("false": shown read-only) and "VisibleBinded"
// ("Other:1": shown only while property Other has that value).
//
// Edits go through the property's setter, so the setter's clamping holds; the editor then
// shows the value the object kept, and follows later changes through the change signals.
// Names and suffixes are translated in the context "Generic", enumeration keys in the
// enumeration's own context. A suffix stands after the number with a space; leading
// markers change that: "!" leaves the unit untranslated, "-" sets it without the space
// ("!-°" shows 20°). Number and choice editors take the mouse wheel only while they have
// focus, so scrolling the list changes no setting.
//
// Threading: GUI thread; the settings object lives on the GUI thread.
class PropertyListControl : public QWidget
{
    Q_OBJECT

public:
    enum ViewMode {
        // Every visible property, grouped by category.
        CategorizedList = 0,
        // Every visible property in one list, without category headers.
        PlainList = 1,
        // The one property named (label and editor in a row), shown even when NotVisible.
        SingleProperty = 2
    };
    Q_ENUM(ViewMode)

    PropertyListControl(AbstractSettings *settings, const QString &property = QString(),
                        ViewMode mode = CategorizedList, QWidget *parent = nullptr);
    // The same for any object with Qt properties and class information.
    PropertyListControl(QObject *settings, const QString &property, ViewMode mode,
                        QWidget *parent = nullptr);
    ~PropertyListControl() override;

    // The editor widget of a property (null when the property has none here).
    QWidget *editorFor(const QString &property) const;
    // The row (label and editor) of a property.
    QWidget *rowFor(const QString &property) const;
    QStringList shownProperties() const;
    QStringList categories() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void onPropertyChanged();

private:
    struct Row
    {
        QMetaProperty property;
        QWidget *row = nullptr;
        QWidget *editor = nullptr;
        QString bindProperty;
        QString bindValue;
    };

    void build(const QString &property);
    QString info(const QString &property, const char *entry) const;
    QWidget *createRow(const QMetaProperty &property, QWidget *parent);
    QWidget *createEditor(const QMetaProperty &property, QWidget *parent);
    QWidget *createFolderEditor(const QMetaProperty &property, QWidget *parent);
    void write(const QString &property, const QVariant &value);
    void showValue(const Row &row);
    void updateVisibility();
    bool bindingHolds(const Row &row) const;
    void watch(const QMetaProperty &property);

    QPointer<QObject> m_settings;
    ViewMode m_mode;
    QList<Row> m_rows;
    QStringList m_categories;
    QHash<int, QString> m_signalToProperty;
    bool m_updating = false;
};

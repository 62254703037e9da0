// The stage window's toolbar "StageToolbar": its item views (the tool
// selector, the object palettes, the transport, the layout switches and
// the inspector button), the identifiers they go by, the customisation
// dialog and the saved configuration. Owned by the application controller,
// the toolbar's delegate, which answers the toolbar's questions and keeps
// the item views' outlets under their names by forwarding here.
#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QStringList>

class GVMain;
class QAbstractButton;
class QToolBar;
class QWidget;
class QWidgetAction;

class GVMainToolbar : public QObject {
    Q_OBJECT
public:
    explicit GVMainToolbar(GVMain& main);

    static QString kSeparatorItemIdentifier;     // "NSToolbarSeparatorItem"
    static QString kSpaceItemIdentifier;         // "NSToolbarSpaceItem"
    static QString kFlexibleSpaceItemIdentifier; // "NSToolbarFlexibleSpaceItem"
    static QString kCustomizeItemIdentifier;     // "NSToolbarCustomizeToolbarItem"
    static int CompareViewsByFrameX(QWidget* a, QWidget* b);

    // Makes the toolbar with the saved configuration (the default set when
    // none is saved), and the item views first if need be. The editor's
    // stage window only.
    void createToolbar();
    QToolBar* toolbarCons() const { return m_toolbarCons; }
    QWidget* toolBarView() const { return m_toolBarView; }
    // The item views (null before the toolbar is made, and in the player).
    QWidget* toolBarAnimationControlsView() const { return m_toolBarAnimationControlsView; }
    QAbstractButton* toolBarBtnArrow() const { return m_toolBarBtnArrow; }
    QAbstractButton* toolBarBtnPen() const { return m_toolBarBtnPen; }
    QAbstractButton* toolBarBtnZoom() const { return m_toolBarBtnZoom; }
    QAbstractButton* toolBarBtnViews1() const { return m_toolBarBtnViews1; }
    QAbstractButton* toolBarBtnViews4() const { return m_toolBarBtnViews4; }
    QAbstractButton* toolBarBtnStageUnique() const { return m_toolBarBtnStageUnique; }
    QAbstractButton* toolBarBtnStageGrouped() const { return m_toolBarBtnStageGrouped; }
    QAbstractButton* toolBarBtnInspector() const { return m_toolBarBtnInspector; }

    // The default and the allowed identifiers, in the item views' order.
    QStringList toolbarDefaultItemIdentifiers() const;
    QStringList toolbarAllowedItemIdentifiers() const;
    // The item for an identifier, labelled with it and holding its view;
    // null when no view matches.
    QWidgetAction* itemForIdentifier(const QString& identifier);
    // The item view for an identifier, null when none.
    QWidget* toolbarItemView(const QString& identifier) const;
    // The identifiers shown now, in order.
    QStringList toolbarItemIdentifiers() const;
    // Shows these items (unknown ones are skipped) and saves the set.
    void SetToolbarItemIdentifiers(const QStringList& identifiers);
    QString toolbarAutosavePath() const;
    // The customisation dialog: the chosen items, in the chosen order.
    void customize();

    // The item views alone, laid out as the default toolbar shows them
    // (made with the stage window).
    void createToolbarSourceView();

private:
    void applyToolbarIdentifiers(const QStringList& identifiers);
    // The item views that are not hidden, in their left-to-right order.
    QList<QWidget*> shownSourceViews() const;
    QString toolbarItemTitle(QWidget* view) const;
    QWidgetAction* toolbarActionFor(QWidget* view);

    GVMain& mMain;
    QToolBar* m_toolbarCons = nullptr;
    QWidget* m_toolBarView = nullptr;
    QWidget* m_toolBarAnimationControlsView = nullptr;
    QAbstractButton* m_toolBarBtnArrow = nullptr, *m_toolBarBtnPen = nullptr, *m_toolBarBtnZoom = nullptr;
    QAbstractButton* m_toolBarBtnViews1 = nullptr, *m_toolBarBtnViews4 = nullptr;
    QAbstractButton* m_toolBarBtnStageUnique = nullptr, *m_toolBarBtnStageGrouped = nullptr;
    QAbstractButton* m_toolBarBtnInspector = nullptr;
    QList<QWidget*> mToolbarSourceViews; // in creation order
    QMap<QWidget*, QWidgetAction*> mToolbarActions;
};

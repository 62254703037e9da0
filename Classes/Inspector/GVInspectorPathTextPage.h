// The object tab's path page (channels 69-75, the selected node's
// controls, found by tag, the node buttons and SVG import) and the text
// page's alignment, colour and edit buttons.
#pragma once

#include "Classes/Inspector/GVInspectorPage.h"

#include <QColor>

#include <array>
#include <map>

class ANColorPanel;
class ANColorWell;
class GVGLObject;
class QAbstractButton;
class QLabel;

class GVInspectorPathTextPage : public GVInspectorPage {
public:
    using GVInspectorPage::GVInspectorPage;

    QWidget* BuildPathPage();
    void BuildTextButtons(QWidget* page, QGridLayout* grid, int& row, ANColorPanel* colorPanel);
    void EnablePathTextOutlets(GVSprite* s, GVGLObject* cast);

    // ---- path node controls (8000-8011), by tag; other tags do nothing
    ANSlider* PathControl(int id) const;
    void SetEnablePathSlider(int id, bool to);
    void SetPointSlider(int id, float to);
    void SetSelectedNodeNumber(const QString& label);
    QLabel* pathSelectedNode() const { return mPathSelectedNode; }

    // Runs the open panel, then ImportSVGPathFile.
    void ChooseImportSVGPath();
    // The outlines of an SVG file replace the nodes of every selected path,
    // one step "Import Path <file name>". A file without a usable outline
    // gives an alert and changes nothing; answers whether it imported.
    bool ImportSVGPathFile(const QString& path);
    // Collapses the selected node's outgoing (1) or incoming (2) handle
    // onto the node; with Option both. One undo step.
    void ChooseZeroOutControlPointPath(int which, Qt::KeyboardModifiers modifiers);
    // Selects the next (+1) or previous (-1) node.
    void ChooseSelectNextPrevNode(int step);
    // Alignment tags: 0 left, 1 right, 2 centre, 3 justified. Every
    // selected text (with those inside selected folders) as one step.
    void ChooseAlignText(int tag);
    void ChooseTextForeColor(const QColor& color);
    // Opens the text editor on the current 2D text or counter, as a double
    // click on the stage does.
    void ChooseEdit2DText();

    QAbstractButton* pathImportSVGBtn() const { return mPathImportSVGBtn; }
    // 1 and 2 the handle buttons, +1 and -1 the node step buttons.
    QAbstractButton* PathZeroOutButton(int which) const;
    QAbstractButton* PathNodeStepButton(int step) const;
    QAbstractButton* TextAlignButton(int tag) const;
    ANColorWell* textForeColorWell() const { return mTextForeColorWell; }
    QAbstractButton* textEditBtn() const { return mTextEditBtn; }

private:
    void BuildPathNodeButtons(QWidget* page, QGridLayout* grid, int& row);

    std::map<int, ANSlider*> mPathControls;
    QLabel* mPathSelectedNode = nullptr;
    QAbstractButton* mPathImportSVGBtn = nullptr;
    std::array<QAbstractButton*, 2> mPathZeroOutButtons{};
    std::array<QAbstractButton*, 2> mPathNodeStepButtons{};
    std::array<QAbstractButton*, 4> mTextAlignButtons{};
    ANColorWell* mTextForeColorWell = nullptr;
    QAbstractButton* mTextEditBtn = nullptr;
};

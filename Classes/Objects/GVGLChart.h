// The bar chart (cast kind 22), the folder cast of a chart's sprite.
//
// A chart is built once from a small table of text (rows separated by
// carriage returns, cells by tabs): the title and one label per value
// column in the first row, then a label and the values of each bar. The
// chart builds ordinary sprites inside itself through the object factory
// and the timeline: a camera for the bars, a folder of bars whose heights
// are animated from value to value, a folder of bar labels, a camera for
// the labels, the title and a folder of value labels that fade in and out.
// It keeps the sprites it made by role and the parsed table, so the
// inspector can switch the label folders, change the kind of bar, and the
// chart data window can edit the table. Both exist only in memory: a chart
// read from a document has its text but no table and no sprites.
#pragma once

#include "Classes/Objects/KeyedCast.h"
#include "Classes/Objects/GVGLGroup.h"

#include <QStringList>

#include <map>
#include <optional>
#include <vector>

class GVTreeNode;


class GVGLChart : public KeyedCast<GVGLChart, GVGLGroup> {
public:
    static int GetCastKind() { return kCastKindChart; }
    static void RegisterCastClass();
    // Its own stored keys (the base keys are the object's).
    static const CastKeyTable<GVGLChart>& KeyTable();

    // Sizes and times of the layout.
    static constexpr float kBarWidth = 100.0f;
    static constexpr float kBarGap = 20.0f;
    static constexpr float kValueFrames = 100.0f;
    static constexpr float kTransitionFrames = 100.0f;
    // The largest chart file read through "gChartFilePath".
    static constexpr qint64 kMaxChartFileBytes = 1 << 20;

    GVGLChart();
    ~GVGLChart() override;

    // Takes the chart text (or the file it names) and the bar kind; answers
    // false without a text.
    bool initWithSprite(GVSprite* sprite, platform::Dict& castDict) override;
    // The folder's keys plus "className", "gChartString" (when set) and
    // "gObjectsKind".

    // ---- building (once, by the object factory)
    void CreateChartsWithChartString();
    bool VerifyChartString() const { return !gChartString.isEmpty(); }
    void AddCameraForObjects();
    void AddBars();
    void AddBarLabels();
    void AddCameraForKFLabels();
    void AddMainTitle();
    void AddKFLabels();
    // A 2D text sprite made by the factory for the text in that font (the
    // system label font of that size when there is none); null for an
    // empty text.
    GVTreeNode* AddChartTextObj(const QString& text, const QString& fontName, float size);

    // ---- data
    const std::vector<QStringList>& GetChartData() const { return gChartStringArray; }
    // The cell, or a null string when the cell does not exist or is empty.
    QString GetElementRow(int row, int column) const;
    const QString& chartString() const { return gChartString; }
    int gObjectsKind() const { return m_gObjectsKind; }
    int gTotObjects() const { return m_gTotObjects; }
    int gTotValues() const { return m_gTotValues; }
    int gTotSpaziTraObjects() const { return m_gTotSpaziTraObjects; }
    int gTotTransitions() const { return m_gTotTransitions; }
    float gChartSizeX() const { return m_gChartSizeX; }
    // The x position of bar n (from 0).
    float BarX(int n) const;
    // The channel a bar's height is animated on for the chart's kind: 7 for
    // cubes, 8 for the other kinds.
    int AnimatedAxis() const;

    // ---- the generated sprites, by key ("bar_0", "folder_bars", ...)
    GVSprite* SpriteForKey(const QString& key) const;
    const std::map<QString, GVSprite*>& gObjectsDict() const { return m_gObjectsDict; }
    // Records (or with null removes) a generated sprite; removing a bar
    // also removes its data row.
    void LinkParameterToSprite(GVSprite* sprite, const QString& key);
    void RemoveAllLinksToMe(GVSprite* sprite) override;
    void RemoveAllLinkedSprites();

    // ---- inspector
    void SetBarLabelsOn(bool on);
    bool GetBarLabelsOn() const { return gBarLabelsOn; }
    void SetKFLabelsOn(bool on);
    bool GetKFLabelsOn() const { return gKFLabelsOn; }
    void SetChartObjectKind(int kind);
    void DeleteAllBars();
    void DeleteBar(int n);

    // ---- edits from the data window and the stage
    void ModifyBar(int bar, int keyFrame, float value);
    void ModifyTitleString(const QString& string);
    void ModifyLabel(int index, const QString& string);
    // A text sprite of the chart got a new text on the stage.
    void UpdateDataChartSprite(GVSprite* sprite, const QString& toString);
    // Replaces one cell of the data (the data window's edit); false for a
    // cell that does not exist.
    bool SetElement(int row, int column, const QString& value);

    // Reads the chart text of a document-relative path: only a regular
    // file inside the document folder of at most kMaxChartFileBytes.
    static std::optional<QString> ReadChartFile(const QString& path, const QString& documentFolder);
    // The text of a chart file as the chart reads it: every line end, as
    // any system writes it ("\r\n", "\n" or "\r"), becomes the "\r" that
    // separates the rows, and the one that ends the last line goes.
    static QString ChartStringFromFileText(QString text);

private:
    // A labels folder of the chart shown or hidden, named as one undo step.
    void ShowLabelFolder(bool& flag, bool on, const QString& folderKey, const char* actionName);
    GVSprite* Make(GVTreeNode* item);
    void Select(GVSprite* sprite);
    void Expand(GVSprite* sprite);
    void Collapse(GVSprite* sprite);
    bool Expanded(GVSprite* sprite) const;
    void SetChartTiming(GVSprite* sprite);
    void DeleteKey(const QString& key);
    QString ChartName(const QString& text) const;

    QString gChartString;
    int m_gObjectsKind = kCastKindCube;
    std::vector<QStringList> gChartStringArray;
    std::map<QString, GVSprite*> m_gObjectsDict;
    int m_gTotObjects = 0;
    int m_gTotValues = 0;
    int m_gTotSpaziTraObjects = 0;
    int m_gTotTransitions = 0;
    float gLargezzaObject = kBarWidth;
    float gSpazioTraObjects = kBarGap;
    float m_gChartSizeX = 0.0f;
    float gDurataValore = kValueFrames;
    float gDurataTransitionTraValori = kTransitionFrames;
    GVSprite* gCameraObjectsSprite = nullptr;
    GVSprite* gCameraLabelSprite = nullptr;
    bool gBarLabelsOn = true;
    bool gKFLabelsOn = true;
};

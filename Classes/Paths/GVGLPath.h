// The path object (cast kind 23): one or more 3D cubic Bezier paths, each a
// chain of nodes with an anchor and two handles. It is drawn as a line
// (only while selected), a flat ribbon or a tube, edited node by node, and
// serves as a motion path for sprites linked to it.
//
// Every change of the nodes, of the sprite's duration or of a parameter
// rebuilds the flattened form and the time codes: per-frame samples at
// equal lengths along the curve (mPathsTimeCode), the point at the
// position of slot 69 per frame with its twisted cross-section frame
// (mLinkPoints), and a fine table of 30 samples per frame for motion
// (mLinkPointsA). The ribbon and tube geometry and the motion of linked
// sprites read only these tables.
//
// The implementation is split by concern: GVGLPath.cpp (data, cast and
// undo dictionaries, fixed parameters, selection and node commands,
// outline import, inspector fields), GVGLPathTimeCode.cpp (flattening,
// tables, placement, motion query; plain C++) and GVGLPathProfile.cpp
// (ribbon and tube arrays and buffers, drawing, local matrices).
//
// Mouse editing on the stage (GVGLPathEditing.cpp) is event-driven: a
// press, then a drag gesture that each drag event moves and the release
// ends (one undo step), through the view's ANPathEditView.
// The inspector's path fields are told through the main object's
// inspector (ANInspectorSink); the player has none.
#pragma once

#include "Classes/Objects/KeyedCast.h"
#include "Platform/Value.h"

#include <QPointF>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// The inspector's chain lock for path handles (preference
// "LockPathControlPoints"), mirrored by the inspector.
extern bool gLockPathControlPoints;
// Preference "showPathLinkPoint": the path draws its link point.
extern bool gShowPathLinkPoint;

class ANPathEditView;


class GVGLPath : public KeyedCast<GVGLPath> {
public:
    // One mouse event as the path's editing reads it.
    struct PathMouseInput {
        QPointF point;              // GL window coordinates of the view
        int clickCount = 1;         // 2 and more: a double click
        unsigned modifierFlags = 0; // platform::input modifier flags
        int tool = 0;               // the stage tool: 0 arrow, 3 pen
    };
    // Squared window distance under which a click hits a point.
    static constexpr double kHitDistance2 = 50.0;
    struct PathNode {
        float po[3] = {0, 0, 0}; // anchor
        float c1[3] = {0, 0, 0}; // outgoing handle
        float c2[3] = {0, 0, 0}; // second control point of this node's segment
        double le = 0.0;         // flattened length from the start to this anchor
        float tangent[3] = {0, 0, 0};
        float an = 0.0f;         // twist in degrees
        int32_t endFrame = 0;    // first per-frame sample past this node's segment
    };
    struct PathRecord {
        std::vector<PathNode> nodes;
        double length = 0.0; // flattened length from the start to this path's end
        int32_t count() const { return static_cast<int32_t>(nodes.size()); }
    };
    struct TimeCodeSample {
        float point[3] = {0, 0, 0};
        float tangent[3] = {0, 0, 0};
        float frameT[3] = {0, 0, 0};
        float frameN2[3] = {0, 0, 0};
        float frameN1[3] = {0, 0, 0};
        double length = 0.0;
        bool pathEnd = false;
        int32_t nodeIndex = 0;
        int32_t pathIndex = 0;
        float an = 0.0f;
    };
    struct PolylineSegment {
        float start[3] = {0, 0, 0};
        float end[3] = {0, 0, 0};
        float tangent[3] = {0, 0, 0};
        int32_t pathIndex = 0;
        int32_t nodeIndex = 0;
    };

    // Profiles.
    enum { kProfileLine = 0, kProfileStrip = 1, kProfileTube = 2 };
    // Node coordinates read from dictionaries are kept within this range,
    // so that squared distances stay finite in floats.
    static constexpr float kMaxCoordinate = 1.0e9f;
    // The tables cover at most this many frames of the sprite (ten
    // minutes); later frames keep the last sample.
    static constexpr int kMaxTimeCodeFrames = 36000;
    // Subdivision bounds of one rebuild: depth per segment, and pieces in
    // all (a curve of astronomical size must not exhaust memory).
    static constexpr int kMaxSubdivisionDepth = 40;
    static constexpr int kMaxPolylinePieces = 1 << 19;

    static int GetCastKind() { return kCastKindPath; }
    // Slots 0-16, 69-74 and 75.
    static void GetCastParameterFlags(GVParameterFlags& flags);
    static void RegisterCastClass();
    // Its own stored keys (the base keys are the object's).
    static const CastKeyTable<GVGLPath>& KeyTable();

    GVGLPath();
    ~GVGLPath() override;

    bool initWithSprite(GVSprite* sprite, platform::Dict& castDict) override;
    platform::Dict GetUndoCastDictWithKeys(const QStringList& keys) const override;
    void SetUndoCastDictWithDict(const platform::Dict& dict) override;

    bool CanMapFace(int face) const override { return face >= 0 && face < 3; }
    bool AcceptsValuesOnPos(int pos) const override
    {
        return (pos >= 0 && pos <= 16) || (pos >= 69 && pos <= 74) || pos == 1306;
    }
    void SetBeforeEditing() override;
    void SetAfterEditing() override;
    void SetSelected(bool selected) override;
    void SetSlices(int slices) override;

    // ---- paths (dictionary form: arrays of node dictionaries)
    platform::Array GetPathsArray() const;
    void SetPathsArray(const platform::Array& paths);
    void ReleaseBezierPath();
    const std::vector<PathRecord>& mBezierPath() const { return m_mBezierPath; }
    int mTotPaths() const { return static_cast<int>(m_mBezierPath.size()); }
    bool mPathClosed() const { return m_mPathClosed; }
    int GetPathProfile() const { return m_mPathProfileKind; }

    // ---- fixed parameters 8000-8011 of the selected node
    float GetFixedParameter(int code) const override;
    // Takes the modifiers of the event being handled, from the main object
    // (Shift on 8011).
    void SetFixedParameter(int code, float to) override;
    void SetFixedParameter(int code, float to, unsigned modifierFlags);

    // ---- selection
    void SelectNode(int node, int ofPath, int point);
    int mSelectedPathIndex() const { return m_mSelectedPathIndex; }
    int mSelectedNodeIndex() const { return m_mSelectedNodeIndex; }
    int mSelectedPointIndex() const { return m_mSelectedPointIndex; }
    int mSelectedNodeIndexByUndo() const { return m_mSelectedNodeIndexByUndo; }
    int mSelectedPathIndexByUndo() const { return m_mSelectedPathIndexByUndo; }
    void SetSelectedNodeIndexByUndo(int index) { m_mSelectedNodeIndexByUndo = index; }
    bool mHasBrother() const { return m_mHasBrother; }
    // The selected node and the node before it; null when there is none.
    PathNode* mSelectedNode();
    PathNode* mSelectedBrotherNode();
    float GetDistanceCtr1() const { return selectedCtr1Dist; }
    float GetDistanceCtr2() const { return selectedCtr2Dist; }
    bool mAddingPoint() const { return m_mAddingPoint; }
    bool mAltPressed() const { return m_mAltPressed; }

    // ---- node commands
    void SelectNextPrevNode(int step);
    void ClosePath(bool close);
    void ZeroOutControlPointPath(int which);
    void SetPathProfile(int kind);
    void DeleteSelectedNode();
    // Inserts a node after `node` at the point of per-frame sample k.
    void InsertNode(int sample, int toPath, int afterNode);
    // Grows the selected path by one node.
    void ReallocNodesInPath(int count);
    // Appends a node at a world point to the selected path: the core of
    // the pen tool's click. With Command the point snaps down to
    // multiples of 10, with Shift it moves only along its dominant axis
    // from the last node; presetCamera (0-5, else -1) keeps the previous
    // node's coordinate along that view's axis.
    void AddNodeAtPoint(const float worldPoint[3], int presetCamera, bool command, bool shift);
    // Moves the selected point by a world step (handles follow the rules
    // of the modifier flags set last).
    void DragPoints(const float step[3]);
    // A 2D mouse step as a 3D step for a preset view (Option for views
    // other than the presets).
    static void SwitchIncrement(float dx, float dy, int withCamProj, bool option, float increment[3]);
    void SetOtherControlPointPosition(int which);
    void SetDistanceCtr1(float distance);
    void SetDistanceCtr2(float distance);
    void CalculateDistanceControlPoints();
    void SetModifierFlags(bool option, bool control, bool command, bool shift);
    void SetAddingPoint(bool adding) { m_mAddingPoint = adding; }

    // ---- mouse editing on the stage (GVGLPathEditing.cpp)
    // The press: selects a point (arrow), or inserts or appends a node
    // (pen; a double click deselects). Answers whether the press was taken.
    using GVGLObject::mouseDown;
    bool mouseDown(const PathMouseInput& event, ANPathEditView* inView);
    // The first drag event after a press begins the drag gesture: answers
    // whether the path takes the drag (a selected point was hit). Then
    // every drag event goes to DragMoved, a key or modifier change to
    // DragModifiersChanged, and the release to DragEnded, which registers
    // one undo step for the whole drag.
    bool mouseDragged(const PathMouseInput& event, ANPathEditView* inView);
    void DragMoved(const PathMouseInput& event);
    void DragModifiersChanged(unsigned modifierFlags);
    bool DragEnded();
    bool mDragActive() const { return mDrag.active; }
    void mouseUp(const QMouseEvent* event = nullptr) override;
    bool SelectPointAt(const QPointF& point, ANPathEditView* inView);
    bool IsClickOnPath(const QPointF& point, ANPathEditView* inView);
    void AddNode(const QPointF& point, ANPathEditView* inView);
    // The pen's cross cursor, drawn by the view for the current path.
    void DrawIcons(ANPathEditView* inView, int tool, int playBackFrame);
    bool mLastClickHasSelected() const { return m_mLastClickHasSelected; }

    // ---- outline import (SVG outlines become the nodes)
    void ImportPaths(const platform::Array& outlines);

    // ---- inspector
    void EnableInspectorSliders();
    void UpdateInspector();

    // ---- time codes (GVGLPathTimeCode.cpp)
    void SetGranularity(int granularity) override;
    float mGranularity() const { return m_mGranularity; }
    bool AnswersUpdateTimeCodeLength() const override { return true; }
    void InitTimeCode();
    void ReleaseTimeCode();
    void MakeParametersCode() override;
    void UpdateTimeCodeLength() override;
    void MakePathCode();
    void DoPolyline();
    bool CheckEmptyPolyline();
    void FillWithEmptyPolyline();
    double GetRoughLengthOfPaths() const;
    void CalculateMinMaxSize();
    // Evaluators on the current segment pS, c1, c2, pE.
    void GetCurvePointAtTime(float t, float point[3]);
    void GetTangentAtTime(double t, float point[3]);
    void GetCurvePointAtTimeWithNode(const float nodes[4][3], float t, float point[3]);
    void GetCurveTangentAtTimeWithNode(const float nodes[4][3], double t, float point[3]);
    static void SubdivideBezierAtT(const float bez[4][3], float bezA[4][3], float bezB[4][3], float t);
    double DoPolylineRecursive(const float bez[4][3], int depth = 0);

    const std::vector<TimeCodeSample>& mPathsTimeCode() const { return m_mPathsTimeCode; }
    const std::vector<TimeCodeSample>& mLinkPoints() const { return m_mLinkPoints; }
    const std::vector<TimeCodeSample>& mLinkPointsA() const { return m_mLinkPointsA; }
    int mTotPointsPathTimeCode() const { return static_cast<int>(m_mPathsTimeCode.size()); }
    int mTotPointsLink() const { return static_cast<int>(m_mLinkPointsA.size()); }
    double mPolylineLength() const { return m_mPolylineLength; }
    double mPolylineStepLenght() const { return m_mPolylineStepLenght; }
    double mLinkStepLenght() const { return m_mLinkStepLenght; }
    bool mEmptyPolyline() const { return m_mEmptyPolyline; }
    // Pieces the last rebuild flattened the curves into.
    int PolylinePieceCount() const { return mPolylinePieces; }
    float mSizeMinX() const { return m_mSizeMin[0]; }
    float mSizeMaxX() const { return m_mSizeMax[0]; }
    float mSizeMinY() const { return m_mSizeMin[1]; }
    float mSizeMaxY() const { return m_mSizeMax[1]; }
    float mSizeMinZ() const { return m_mSizeMin[2]; }
    float mSizeMaxZ() const { return m_mSizeMax[2]; }

    // ---- motion along the path
    bool GetLinkedPoint(float out[3], int atGlobalTime, int offset, int loopMode) override;
    void CalculatePositionAtSpriteTime(int time) override;
    // Object matrix, absolute point and rotation for linked sprites, from
    // the current model-view matrix (read from the model-view source).
    void CalculateABSMatrix() override;
    void CalculateABSMatrixWith(const double modelView[16]);
    // Where "the current model-view matrix" comes from: the GL matrix of
    // the current context by default (the identity without one). Tests
    // and tools set their own; null restores the default.
    void SetModelViewSource(std::function<void(double out[16])> source);
    const double* GetRotationMatrix() const override { return m_mRotationMatrix.data(); }
    int mRecalculateLinkPoint() const { return m_mRecalculateLinkPoint; }
    const std::array<float, 3>& mLinkPoint() const { return m_mLinkPoint; }
    const Matrix4& mFrameMatrix() const { return m_mFrameMatrix; }

    // ---- profiles (GVGLPathProfile.cpp)
    void CreateLists() override;
    // The ribbon or tube arrays of the buffer records from the tables.
    void CreateListStrip(bool upload = true);
    void CreateListCircle(bool upload = true);
    void CreateListCircleFlat(bool upload = true);
    // Uploads the records' arrays as static buffers and frees them.
    void UploadVBOs();
    void DrawFaces() override;
    void DrawFace(int face) override;
    void DrawSelectedFaces(const std::vector<int>& faces) override;
    void DrawStrokeLines() override;
    void CalculateBasicMatrix();
    // The first and last index of face 0 drawn for the strip fractions,
    // and the first index of a cap (face 1 start, face 2 end); -1 when
    // nothing is drawn.
    std::pair<int, int> FaceIndexRange(float start, float end) const;
    int CapFirstIndex(int face, float start, float end) const;
    float mStripStartPerc() const { return m_mStripStartPerc; }
    float mStripEndPerc() const { return m_mStripEndPerc; }

private:
    friend class GVGLPathTimeCodeBuilder;
    // The three buffer records emptied (face 0, start cap, end cap); false
    // when there is no polyline to build them from.
    bool BeginProfileRecords();
    // The tube's counts from its arrays and the caps' from their rings.
    void FinishTubeRecords(int tubeVertexCount, int slices, int points);
    void ReadPathsFromDict(const platform::Dict& castDict);
    // The closed-path rule: node 0 takes the last node's anchor, handle
    // and twist (the twist only when withTwist).
    void CopyLastNodeOntoFirst(int path, bool withTwist);
    void WaitForPendingDrawing();
    float ParameterAt(int slot, int spriteTime) const;
    float SpriteDuration() const;
    void ReadModelView(double out[16]) const;
    // Computes the matrices the stage would store for linked sprites,
    // without GL.
    void StoreValuesForLinkedSpritesOnCPU();
    void SetAbsoluteMatricesNow() { mStoreNow = true; }
    // The steps of DoPolyline, in order.
    void FlattenPaths();
    std::vector<TimeCodeSample> PolylineSamples(double& length);
    void SampleFrames(const std::vector<TimeCodeSample>& samples, double length);
    void SetEndFramesAndTwist(const std::vector<TimeCodeSample>& samples);
    void CarryCrossSectionFrames();
    void FillFineTable(const std::vector<TimeCodeSample>& samples, double length);

    std::vector<PathRecord> m_mBezierPath;
    bool m_mPathClosed = false;
    int m_mPathProfileKind = kProfileLine;
    float m_mStripStartPerc = 0.0f;
    float m_mStripEndPerc = 1.0f;
    bool m_mDrawingCameraHorto = false;
    float m_mGranularity = 1.0f;
    bool m_mEmptyPolyline = true;
    float m_mSizeMin[3] = {0, 0, 0};
    float m_mSizeMax[3] = {0, 0, 0};

    int m_mSelectedPathIndex = -1;
    int m_mSelectedNodeIndex = -1;
    int m_mSelectedPointIndex = -1;
    int m_mSelectedPathIndexByUndo = -1;
    int m_mSelectedNodeIndexByUndo = -1;
    bool m_mHasBrother = false;
    float selectedCtr1Dist = 0.0f;
    float selectedCtr2Dist = 0.0f;
    bool m_mAddingPoint = false;
    bool m_mLastClickHasSelected = false;
    bool m_mAltPressed = true;
    bool m_mControlPressed = false;
    bool m_mCommandPressed = false;
    bool m_mShiftPressed = false;

    std::vector<PolylineSegment> m_mPolyline;
    double m_mPolylineLength = 0.0;
    double m_mPolylineStepLenght = 0.0;
    double m_mLinkStepLenght = 0.0;
    std::vector<TimeCodeSample> m_mPathsTimeCode;
    std::vector<TimeCodeSample> m_mLinkPoints;
    std::vector<TimeCodeSample> m_mLinkPointsA;
    int mPathProcessed = 0;
    int mNodeProcessed = 0;
    int mPolylinePieces = 0;
    float pS[3] = {0, 0, 0};
    float c1[3] = {0, 0, 0};
    float c2[3] = {0, 0, 0};
    float pE[3] = {0, 0, 0};

    int m_mRecalculateLinkPoint = -1;
    std::array<float, 3> m_mLinkPoint{};
    Matrix4 m_mFrameMatrix{};
    bool mStoreNow = false;
    std::function<void(double out[16])> mModelViewSource;

    // The drag gesture between its first drag event and the release.
    struct DragState {
        bool active = false;
        ANPathEditView* view = nullptr;
        QPointF start;
        QPointF last;
        float scale = 1.0f;
        int camera = 0;
        QRect viewport;
        bool closedLast = false;
        bool adding = false;
    };
    DragState mDrag;
    bool SpriteTimeOutsideLife() const;
    bool ProjectNodePoint(const float point[3], double out[3]) const;
};

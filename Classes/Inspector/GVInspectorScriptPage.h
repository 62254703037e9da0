// The inspector's script tab: the event, action and exit controls of the
// current sprite's script and the choosers that change the selected
// sprites' scripts. The script of a sprite is its own cast when that is a
// script object, else the script attached to its cast.
#pragma once

#include "Classes/Inspector/GVInspectorPage.h"

#include <memory>

class GVGLScript;
class GVSprite;
class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;

// The script a sprite carries: its own cast when that is a script object,
// else the script attached to its cast; none without either.
GVGLScript* ScriptOfSprite(GVSprite* sprite);

class GVInspectorScriptPage : public GVInspectorPage {
public:
    using GVInspectorPage::GVInspectorPage;

    QWidget* BuildPage();

    void EnabledScriptOutlets(GVSprite* sprite);
    void EnableScriptEventOutlets();
    void EnableScriptActionOutlets();
    void SetScriptSpriteToGoSpriteLinkOutlets(GVSprite* sprite);
    void ChooseScriptEvent(QObject* sender);
    // A null sender applies the action within the caller's undo step.
    void ChooseScriptAction(QObject* sender);
    // The append-key box (204) and the exit boxes (206-209).
    void ChooseScriptCheckBox(QAbstractButton* box);
    void ChooseLinkSpriteScriptToGo(QAbstractButton* sender);
    void SetLinkScriptToSpriteFromPopUp(GVSprite* target);
    void ChooseUnlinkSpriteScriptToGo(QAbstractButton* sender);
    // Runs the open panel, then SetScriptOpenFile.
    void ChooseAnimationFileToPlay();
    // The chosen file becomes the link of every selected script; relative
    // to the document file when asked, which an unsaved document cannot
    // give (an alert, nothing changes).
    bool SetScriptOpenFile(const QString& path, bool relative);

    QComboBox* scriptEventPopUp() const { return mScriptEventPopUp; }
    QComboBox* scriptActionPopUp() const { return mScriptActionPopUp; }
    QLineEdit* scriptHotKeysField() const { return mScriptHotKeysField; }
    QLineEdit* scriptLinkField() const { return mScriptLinkField; }
    QLabel* scriptLinkFieldLabel() const { return mScriptLinkFieldLabel; }
    QLineEdit* scriptSpriteField() const { return mScriptSpriteField; }
    QAbstractButton* scriptUnlinkSpriteBtn() const { return mScriptUnlinkSpriteBtn; }
    QAbstractButton* scriptChooseAnimationFileRelativePathCheck() const
    {
        return mScriptChooseAnimationFileRelativePathCheck;
    }
    // "link", "sprite", "exit", "file" and "area" (the action area).
    QWidget* ScriptSubView(const QString& name) const;

    // ---- the outlets by name
    QWidget* scriptActionView() const { return mScriptActionView; }
    QWidget* scriptLinkView() const { return mScriptLinkView; }
    QWidget* scriptSpriteView() const { return mScriptSpriteView; }
    QWidget* scriptExitView() const { return mScriptExitView; }
    QWidget* scriptChooseAnimationFileBtnView() const { return mScriptChooseAnimationFileBtnView; }
    QWidget* scriptChooseAnimationFileAccessoryView() const { return mScriptChooseAnimationFileAccessoryView.get(); }
    QAbstractButton* scriptAppendHotKeyOn() const { return mScriptAppendHotKeyOn; }
    QAbstractButton* scriptLinkSpriteBtn() const { return mScriptLinkSpriteBtn; }
    QAbstractButton* scriptExitIfClickCheck() const { return mScriptExitIfClickCheck; }
    QAbstractButton* scriptExitIfPressKeyCheck() const { return mScriptExitIfPressKeyCheck; }
    QLineEdit* scriptExitIfPressKeyField() const { return mScriptExitIfPressKeyField; }
    QAbstractButton* scriptExitAfterSecondsCheck() const { return mScriptExitAfterSecondsCheck; }
    QLineEdit* scriptExitAfterSecondsField() const { return mScriptExitAfterSecondsField; }
    QAbstractButton* scriptExitAfterRepetitionsCheck() const { return mScriptExitAfterRepetitionsCheck; }
    QLineEdit* scriptExitAfterRepetitionsField() const { return mScriptExitAfterRepetitionsField; }
    QAbstractButton* ScriptCheck(int tag) const;
    QLineEdit* ScriptField(int tag) const;

private:
    void WriteScriptField(QLineEdit* field);

    QComboBox* mScriptEventPopUp = nullptr;
    QComboBox* mScriptActionPopUp = nullptr;
    QLineEdit* mScriptHotKeysField = nullptr;
    QWidget* mScriptActionView = nullptr;
    QWidget* mScriptLinkView = nullptr;
    QLabel* mScriptLinkFieldLabel = nullptr;
    QLineEdit* mScriptLinkField = nullptr;
    QAbstractButton* mScriptAppendHotKeyOn = nullptr;
    QWidget* mScriptSpriteView = nullptr;
    QLineEdit* mScriptSpriteField = nullptr;
    QAbstractButton* mScriptLinkSpriteBtn = nullptr;
    QAbstractButton* mScriptUnlinkSpriteBtn = nullptr;
    QWidget* mScriptExitView = nullptr;
    QAbstractButton* mScriptExitIfClickCheck = nullptr;
    QAbstractButton* mScriptExitIfPressKeyCheck = nullptr;
    QLineEdit* mScriptExitIfPressKeyField = nullptr;
    QAbstractButton* mScriptExitAfterSecondsCheck = nullptr;
    QLineEdit* mScriptExitAfterSecondsField = nullptr;
    QAbstractButton* mScriptExitAfterRepetitionsCheck = nullptr;
    QLineEdit* mScriptExitAfterRepetitionsField = nullptr;
    QWidget* mScriptChooseAnimationFileBtnView = nullptr;
    std::unique_ptr<QWidget> mScriptChooseAnimationFileAccessoryView;
    QAbstractButton* mScriptChooseAnimationFileRelativePathCheck = nullptr;
};

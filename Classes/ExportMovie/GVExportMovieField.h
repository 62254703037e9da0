// The numeric fields of the two export accessory views. While the user
// types, each keeps its view's labels and proportions current, by its tag:
// 0 and 1 the movie's width and height, 2 and 3 the movie's range, 100 and
// 101 the pictures' width and height, 102 and 103 the pictures' range.
#pragma once

#include <QLineEdit>

class ANExportSettingsPanel;

class GVExportMovieField : public QLineEdit {
public:
    GVExportMovieField(int tag, ANExportSettingsPanel* exportManagerObj, QWidget* parent = nullptr);
    int tag() const { return mTag; }
    // The field as a whole number; 0 for text that is none.
    int intValue() const;
    void setIntValue(int value) { setText(QString::number(value)); }

private:
    void textDidChange();

    int mTag = 0;
    ANExportSettingsPanel* exportManagerObj = nullptr;
};

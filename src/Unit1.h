#pragma once

#include "Form.h"
#include "WebBrowser.h"

// The main window: the two link texts, the option panel (which does nothing),
// the address box with its enter button, and the browser pane below them.
class TForm1 : public TForm {
public:
    TLabel* Label1;
    TEdit* Edit1;
    TCheckBox* CheckBox1;
    TCheckBox* CheckBox2;
    TCheckBox* CheckBox3;
    TCheckBox* CheckBox4;
    TButton* Button1;
    TButton* Button2;
    TCheckBox* CheckBox5;
    TCppWebBrowser* CppWebBrowser1;
    TLabel* Label2;
    TEdit* Edit2;
    TButton* Button3;
    TLabel* Label3;
    TLabel* Label4;

    void FormCreate(TObject* Sender);
    void Button3Click(TObject* Sender);
    void Label3Click(TObject* Sender);
    void Label4Click(TObject* Sender);

    TForm1();
};

extern TForm1* Form1;

/*
 * Connects the main window's events to its browser pane and to the desktop. The constructor gives
 * TForm a table that maps handler names to lambdas, then ties the member pointers to components by
 * name. The start page and the text of Edit2 go to the pane through Navigate, while the two links
 * go to ShellOpen.
 */
#include "Unit1.h"

#include "Settings.h"
#include "Shell.h"

TForm1* Form1;

TForm1::TForm1()
    : TForm("Unit1", {
                         {"FormCreate", [this](TObject* Sender) { FormCreate(Sender); }},
                         {"Button3Click", [this](TObject* Sender) { Button3Click(Sender); }},
                         {"Label3Click", [this](TObject* Sender) { Label3Click(Sender); }},
                         {"Label4Click", [this](TObject* Sender) { Label4Click(Sender); }},
                     })
{
    // The handlers use CppWebBrowser1 and Edit2 without a null check, so they rely on these
    // lookups.
    FindComponent(Label1, "Label1");
    FindComponent(Edit1, "Edit1");
    FindComponent(CheckBox1, "CheckBox1");
    FindComponent(CheckBox2, "CheckBox2");
    FindComponent(CheckBox3, "CheckBox3");
    FindComponent(CheckBox4, "CheckBox4");
    FindComponent(Button1, "Button1");
    FindComponent(Button2, "Button2");
    FindComponent(CheckBox5, "CheckBox5");
    FindComponent(CppWebBrowser1, "CppWebBrowser1");
    FindComponent(Label2, "Label2");
    FindComponent(Edit2, "Edit2");
    FindComponent(Button3, "Button3");
    FindComponent(Label3, "Label3");
    FindComponent(Label4, "Label4");
}

void TForm1::FormCreate(TObject*)
{
    CppWebBrowser1->Navigate(StartPageUrl);
}

void TForm1::Button3Click(TObject*)
{
    CppWebBrowser1->Navigate(Edit2->get_text());
}

void TForm1::Label3Click(TObject*)
{
    ShellOpen(HelpLinkUrl);
}

void TForm1::Label4Click(TObject*)
{
    ShellOpen(ProjectLinkUrl);
}

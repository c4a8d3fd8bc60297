#include "ui/TMainMenu.h"

#include <QMenuBar>

TMainMenu::TMainMenu(TComponent* owner)
    : TComponent(owner), m_menuBar(new QMenuBar),
      m_items(std::unique_ptr<TMenuItem>(new TMenuItem(m_menuBar.data())))
{
    m_menuBar->setNativeMenuBar(false); // part of the window, counted in its height
}

TMainMenu::~TMainMenu()
{
    m_items.reset();
    delete m_menuBar.data();
}

#pragma once

#include "association/AscMainForm.h"
#include "player/FullPanel.h"
#include "player/TarnviewMain.h"
#include "rtl/CommandLine.h"
#include "ui/TApplication.h"

#include "../media/TestClips.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The player's three windows created as the program creates them, for one
// test at a time, with clips made by the tests.
class PlayerForms : public ::testing::Test {
protected:
    void TearDown() override { close(); }

    void close()
    {
        delete Form2;
        delete AscMain;
        delete Form1;
        Form1 = nullptr;
        AscMain = nullptr;
        Form2 = nullptr;
    }

    // Starts as `tarnview ARGUMENTS...` would.
    void start(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), "tarnview");
        SetCommandLine(std::move(arguments));
        Application->SetTitle("Tarnview");
        Application->CreateForm(Form1);
        Application->CreateForm(AscMain);
        Application->CreateForm(Form2);
    }

    tarnview::media::test::TestClips m_clips;
};

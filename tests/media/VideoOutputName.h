#pragma once

#include "media/video/VideoSurface.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnview::media::test {

// Names the cases of a test run over both video surfaces.
inline std::string outputName(const ::testing::TestParamInfo<VideoOutput>& info)
{
    return info.param == VideoOutput::OpenGl ? "OpenGl" : "Raster";
}

} // namespace tarnview::media::test

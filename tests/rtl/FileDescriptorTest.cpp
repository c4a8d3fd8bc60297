#include "rtl/FileDescriptor.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

// A pipe takes far less than this at once, so both sides see partial counts.
TEST(FileDescriptor, WritesAndReadsWholeThroughShortCounts)
{
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    FileDescriptor reader(ends[0]);
    FileDescriptor writer(ends[1]);
    std::string data(1 << 20, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7 % 251);

    std::error_code written;
    std::thread writing([&] {
        written = writer.writeAll(data);
        writer.close();
    });
    const auto read = reader.readAll();
    writing.join();

    EXPECT_FALSE(written) << written.message();
    ASSERT_TRUE(std::holds_alternative<std::string>(read));
    EXPECT_EQ(std::get<std::string>(read), data);
}

} // namespace

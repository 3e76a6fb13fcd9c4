/*
 * Runs ReadWholeFile on real files in a scratch directory: a regular file must come back byte for
 * byte, while a missing path, directory, pipe, device or oversized file must give its own fault
 * and exact reason.
 */
#include "core/file_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "core/scratch_dir.h"

namespace qelvo {
namespace {

TEST(FileReadTest, ReadsARegularFileWhole) {
  test::ScratchDir dir;
  // The length is given because a bare literal would end at the NUL, keeping one byte of six.
  const std::string bytes("a\0b\r\nc", 6);
  // The temporary stream closes as this statement ends, so the bytes are flushed before the read.
  std::ofstream(dir / "x.bmp", std::ios::binary) << bytes;
  const FileRead r = ReadWholeFile(dir / "x.bmp");
  ASSERT_TRUE(r.ok()) << r.reason;
  EXPECT_EQ(r.bytes, bytes);
}

TEST(FileReadTest, RefusesWhatIsNotAFileWithAReason) {
  test::ScratchDir dir;
  std::filesystem::create_directory(dir / "鼠标.bmp");
  ASSERT_EQ(::mkfifo((dir / "pipe.txt").c_str(), 0600), 0);  // no writer: must not wait
  std::ofstream(dir / "big.ini", std::ios::binary) << std::string(2000, 'x');
  struct Case {
    std::filesystem::path file;
    // Set per case: the 2000-byte big.ini is refused at 1000 but read at 1048576.
    uint64_t limit;
    FileFault fault;
    std::string reason;
  } cases[] = {
      {dir / "none.bmp", kFileSizeLimit, FileFault::kMissing, "不存在"},
      {dir / "鼠标.bmp", kFileSizeLimit, FileFault::kNotAFile, "是目录，不是文件"},
      {dir / "pipe.txt", kFileSizeLimit, FileFault::kNotAFile, "是管道，不是文件"},
      {"/dev/zero", kFileSizeLimit, FileFault::kNotAFile, "是设备，不是文件"},
      {dir / "big.ini", 1000, FileFault::kTooLarge, "超过 1000 字节 的大小限制"},
      {dir / "big.ini", 1u << 20, FileFault::kNone, ""},
  };
  for (const Case& c : cases) {
    const FileRead r = ReadWholeFile(c.file, c.limit);
    EXPECT_EQ(r.fault, c.fault) << c.file;
    EXPECT_EQ(r.reason, c.reason) << c.file;
    // A refusal must not hand back a partial read, such as the first 1000 bytes of big.ini.
    if (!r.ok()) {
      EXPECT_TRUE(r.bytes.empty());
    }
  }
}

}  // namespace
}  // namespace qelvo

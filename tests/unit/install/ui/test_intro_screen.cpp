// The INTROSCREEN wait: a key ends it and is swallowed, the delay ends it,
// delay 0 waits for a key only, a picture that cannot be shown does not
// wait; the name is expanded and found like the script, also in the store.
#include <gtest/gtest.h>

#include <cstring>

#include "install/base/source.h"
#include "install/base/store_format.h"
#include "install/base/state.h"
#include "install/ui/picture.h"
#include "platform/bios.h"
#include "platform/pc/keyboard/keyboard_state.h"
#include "platform/pc/video/video_state.h"
#include "tests/unit/install/ui/picture_fixture.h"

namespace {

using pictest::PicturePc;

// 640 x 480 in 16 colours: mode 12h on a VGA.
std::string vga_picture() { return pictest::pcx_file(pictest::pcx_spec(1, 4, 640, 480, 80), 480, 0x5A); }

void intro(const char* name, int delay) {
  g_state.introScreenFile.assign(name);
  g_state.introScreenDelay = int16_t(delay);
  show_intro_picture();
}

TEST(IntroScreen, AKeyEndsTheWaitAndIsSwallowed) {
  for (int delay : {0, 5}) {
    SCOPED_TRACE(delay);
    PicturePc pc("vga");
    pictest::write_file(pc.host("LOGO.PCX"), vga_picture());
    ASSERT_EQ(pc::keyboard_feed_script(*pc.machine, "<F2>x"), "");
    intro("LOGO.PCX", delay);
    EXPECT_EQ(pc.trace(), "mode 12\nmode 03\n");
    EXPECT_EQ(pc.machine->video->mode, 0x03);
    EXPECT_EQ(bios_read_key(), 'x') << "both codes of F2 were taken";
    // The key was taken while the picture was up.
    pictest::Image shot;
    ASSERT_TRUE(pictest::read_png(pc.dir / "png/0001.png", &shot));
    EXPECT_EQ(shot.width, 640);
    EXPECT_EQ(shot.height, 480);
  }
}

TEST(IntroScreen, WithoutADelayOnlyAKeyEndsTheWait) {
  PicturePc pc("vga");
  pictest::write_file(pc.host("LOGO.PCX"), vga_picture());
  // With no key to come the keyboard ends the run: the wait was for a key.
  int status = -1;
  try {
    intro("LOGO.PCX", 0);
  } catch (const pc::ProcessExit& e) {
    status = e.status;
  }
  EXPECT_EQ(status, 3);
  EXPECT_EQ(pc.trace(), "mode 12\n");
}

TEST(IntroScreen, TheDelayEndsTheWait) {
  PicturePc pc("vga");
  pictest::write_file(pc.host("LOGO.PCX"), vga_picture());
  intro("LOGO.PCX", 1);
  EXPECT_EQ(pc.trace(), "mode 12\nmode 03\n");
  EXPECT_FALSE(bios_key_waiting());
}

TEST(IntroScreen, APictureThatCannotBeShownDoesNotWait) {
  struct Case {
    const char* adapter;
    std::string file;
    const char* trace;
  } cases[] = {
      {"vga", "", "mode 03\n"},                                      // no file
      {"vga", "not a picture", "mode 03\n"},                         // bad header
      {"ega", vga_picture(), "mode 03\n"},                           // mode 12h refused
      {"vga", vga_picture().substr(0, 5000), "mode 12\nmode 03\n"},  // ends early
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    PicturePc pc(c.adapter);
    if (!c.file.empty()) pictest::write_file(pc.host("LOGO.PCX"), c.file);
    ASSERT_EQ(pc::keyboard_feed_script(*pc.machine, "q"), "");
    intro("LOGO.PCX", 0);
    EXPECT_EQ(pc.trace(), c.trace);
    EXPECT_EQ(bios_read_key(), 'q') << "the key is left for the first dialog";
  }
}

TEST(IntroScreen, NameIsExpandedAndTakenFromTheProgramDirectory) {
  PicturePc pc("vga");
  pictest::write_file(pc.host("KIT/NIGHT.PCX"), vga_picture());
  g_state.sourceDir.assign("A:\\KIT");
  g_state.systemArg.assign("NIGHT");
  ASSERT_EQ(pc::keyboard_feed_script(*pc.machine, "<Enter>"), "");
  intro("$SYSTEM$.PCX", 0);
  EXPECT_EQ(pc.trace(), "mode 12\nmode 03\n");
}

TEST(IntroScreen, PictureFromTheAppendedStore) {
  PicturePc pc("vga");
  std::string member = vga_picture();
  std::string image = "MZ program bytes";
  int32_t entryAt = int32_t(image.size());
  StoreEntry entry{};
  entry.size = int32_t(member.size());
  std::strcpy(entry.name, "LOGO.PCX");
  uint8_t bytes[STORE_ENTRY_SIZE];
  store_format_entry(entry, bytes);
  image.append(reinterpret_cast<char*>(bytes), sizeof bytes);
  image += member;
  uint8_t trailer[STORE_TRAILER_SIZE];
  store_format_trailer(StoreTrailer{entryAt, 0}, trailer);
  image.append(reinterpret_cast<char*>(trailer), sizeof trailer);
  pictest::write_file(pc.host("INSTALL.EXE"), image);
  store_attach("A:\\INSTALL.EXE");
  ASSERT_EQ(pc::keyboard_feed_script(*pc.machine, "<Enter>"), "");
  intro("LOGO.PCX", 0);  // not on the disk
  EXPECT_EQ(pc.trace(), "mode 12\nmode 03\n");
}

}  // namespace

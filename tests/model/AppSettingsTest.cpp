/*
 * Runs AppSettings on a real settings file in a temporary folder and checks what the getters give,
 * what reaches the disk and what listeners hear. The reload tests change the file through a second
 * instance or directly, pump messages until the listener is called, then wait on to see that no
 * second call follows. The failure tests either put a folder in the file's place, so that saving
 * fails, or write damaged contents before the instance is made. Values are read back through a
 * fresh instance where the test has to prove that they are on disk.
 */
#include "model/AppSettings.h"

#include "model/LyraxDrumThemes.h"
#include "tests/model/ScopedLogCapture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

namespace
{
// Only counts the calls: tests compare the count before and after a change, which tells one
// notification from two and from none.
struct CountingListener : AppSettings::Listener
{
    void appSettingsChanged() override { ++calls; }
    int calls = 0;
};

// Long enough for a change on disk to have been read again (coalescing of 100 ms).
void waitPastReload()
{
    lyrax::test::pumpMessages (400);
}

// GoogleTest builds a new fixture for each test, so no settings file is carried over from one test
// to the next.
class AppSettingsTest : public ::testing::Test
{
protected:
    // In a sub-folder that does not exist yet, as on a first start.
    juce::File settingsFile() const { return folder.getChildFile ("LyraxDerod/Lyrax Dizud.settings.xml"); }

    // Returns nothing because the ASSERT macros can only be used in functions returning void. Call
    // it before the AppSettings under test is made, so that the contents are there to be read at
    // the start.
    void writeSettingsFile (const juce::String& xml) const
    {
        // The sub-folder is missing until this call or an AppSettings makes it.
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (settingsFile().replaceWithText (xml));
    }

    // Makes every later save fail: the settings file's name is taken by a folder.
    void blockSaving() const
    {
        // deleteFile also succeeds when there is no file, so this works before the first save as
        // well as after it.
        ASSERT_TRUE (settingsFile().deleteFile());
        ASSERT_TRUE (settingsFile().createDirectory().wasOk());
    }

    // As a member it outlives the AppSettings objects local to a test, so the folder they watch is
    // still there while they are destroyed.
    lyrax::test::ScopedTemporaryFolder folder;
};
} // namespace

TEST_F (AppSettingsTest, GettersGiveTheDefaultsWithoutASettingsFile)
{
    AppSettings settings (settingsFile());

    EXPECT_EQ (settings.GetMidiNoteColor(), "ff99a3b6");
    EXPECT_EQ (settings.GetClipColor(), "ff99a3b6");
    EXPECT_EQ (settings.GetSnappingSettings(), "5|1/16|0.25|0");
    // Themes are compared by address: GetDrumTheme returns a reference to one of the
    // LyraxDrumThemes objects, not a copy.
    EXPECT_EQ (&settings.GetDrumTheme(), &LyraxDrumThemes::violetHotPink);
    EXPECT_EQ (settings.GetCaptureFolder(),
               juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("LyraxDerod_Captures"));
    // Asking for the capture folder does not create it.
    EXPECT_FALSE (settings.GetCaptureFolder().exists());

    EXPECT_TRUE (settingsFile().getParentDirectory().isDirectory()) << "the folder is made to be watched";
    EXPECT_FALSE (settingsFile().exists()) << "reading alone writes nothing";
}

TEST_F (AppSettingsTest, ReadsTheStoredValuesWithCaseSensitiveKeys)
{
    // The clip colour is stored under WaveformColor, and colours come back in the letter case they
    // were stored in. The lower-case capturefolder entry must not be found, so that folder stays
    // at its default.
    writeSettingsFile (R"(<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="MidiNoteColor" val="FF102030"/>
  <VALUE name="WaveformColor" val="ff405060"/>
  <VALUE name="SnapSettings" val="7|1/8T|0.3333333333333333|1"/>
  <VALUE name="DrumTheme" val="bronze-gold"/>
  <VALUE name="capturefolder" val="/ignored/because/of/case"/>
</PROPERTIES>
)");
    AppSettings settings (settingsFile());

    EXPECT_EQ (settings.GetMidiNoteColor(), "FF102030");
    EXPECT_EQ (settings.GetClipColor(), "ff405060");
    EXPECT_EQ (settings.GetSnappingSettings(), "7|1/8T|0.3333333333333333|1");
    EXPECT_EQ (&settings.GetDrumTheme(), &LyraxDrumThemes::bronzeGold);
    EXPECT_EQ (settings.GetCaptureFolder().getFileName(), "LyraxDerod_Captures");
}

TEST_F (AppSettingsTest, AThemeIdInOtherLetterCaseGivesTheDefaultTheme)
{
    AppSettings settings (settingsFile());

    ASSERT_TRUE (settings.StoreAndSave (AppSettings::Keys::drumTheme, "amber-red"));
    EXPECT_EQ (&settings.GetDrumTheme(), &LyraxDrumThemes::amberRed);

    // Storing succeeds because the id is not checked on the way in; the getter falls back when no
    // theme has exactly this id. As amber-red was in force just before, the fallback cannot be
    // mistaken for a value that never changed.
    ASSERT_TRUE (settings.StoreAndSave (AppSettings::Keys::drumTheme, "Amber-Red"));
    EXPECT_EQ (&settings.GetDrumTheme(), &LyraxDrumThemes::violetHotPink);
}

TEST_F (AppSettingsTest, TheCaptureFolderIsUsedOnlyWhenItIsAnAbsolutePath)
{
    AppSettings settings (settingsFile());
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto fallback = juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("LyraxDerod_Captures");

    // Each stored text with the folder it must give: an absolute path is used as it is, a leading
    // ~ becomes the home directory, and a relative path gives way to the default.
    const std::vector<std::pair<juce::String, juce::File>> cases {
        { folder.getChildFile ("Takes").getFullPathName(), folder.getChildFile ("Takes") },
        { "~/Takes", home.getChildFile ("Takes") },
        { "Takes/relative", fallback },
        { "", fallback },
    };
    for (const auto& [stored, expected] : cases)
    {
        // All cases use one instance, so a fallback also shows that the folder of the case before
        // is not kept.
        settings.SetCaptureFolder (stored);
        EXPECT_EQ (settings.GetCaptureFolder(), expected) << "stored: '" << stored << "'";
    }

    // The last case ended at the default, which a new instance would give without any file.
    // Storing an absolute path again makes the saved value distinguishable from it.
    settings.SetCaptureFolder (folder.getChildFile ("Takes").getFullPathName());
    AppSettings another (settingsFile());
    EXPECT_EQ (another.GetCaptureFolder(), folder.getChildFile ("Takes")) << "every change is saved at once";
}

TEST_F (AppSettingsTest, AChangeMadeByAnotherInstanceReachesThisOneThroughTheWatcher)
{
    AppSettings first (settingsFile());
    CountingListener listener;
    first.listeners.add (&listener);

    AppSettings second (settingsFile());
    // The first instance was made before this save, so only a reload can bring it the new theme.
    ASSERT_TRUE (second.StoreAndSave (AppSettings::Keys::drumTheme, "amber-red"));

    ASSERT_TRUE (lyrax::test::pumpUntil ([&] { return listener.calls > 0; }, 3000));
    EXPECT_EQ (&first.GetDrumTheme(), &LyraxDrumThemes::amberRed);

    waitPastReload();
    EXPECT_EQ (listener.calls, 1) << "one save, one reload";
    // The listener is destroyed before the settings object, being declared after it, so it has to
    // leave the list while both exist.
    first.listeners.remove (&listener);
}

TEST_F (AppSettingsTest, EveryWayOfReplacingTheFileOnDiskIsReadAgain)
{
    AppSettings settings (settingsFile());
    CountingListener listener;
    settings.listeners.add (&listener);

    const auto xmlWithTheme = [] (const char* theme) {
        return juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE name=\"DrumTheme\" val=\"")
               + theme + "\"/></PROPERTIES>\n";
    };

    // One way of changing the file, with the theme id expected once it has been read again.
    struct Writer
    {
        const char* what;
        const char* theme;
        std::function<void (const juce::File&, const juce::String&)> write;
    };
    // The order matters: the first writer leaves the file that the second opens, and the last
    // deletes it. Each step expects a different theme from the step before, so a missed reload
    // cannot pass. After the deletion that is the default theme, and the text handed to that
    // writer is ignored.
    const std::vector<Writer> writers {
        { "renamed over the file", "blue-cyan",
          [] (const juce::File& target, const juce::String& text) {
              // Staged in the same folder so that the move is a plain rename: the settings file's
              // name gets new contents without that file being written to.
              const auto staged = target.getSiblingFile ("staged.xml");
              ASSERT_TRUE (staged.replaceWithText (text));
              ASSERT_TRUE (staged.moveFileTo (target));
          } },
        { "written in place", "bronze-gold",
          [] (const juce::File& target, const juce::String& text) {
              juce::FileOutputStream out (target);
              ASSERT_TRUE (out.openedOk());
              // juce::FileOutputStream opens an existing file at its end. Without going back to
              // the start and cutting the file there, the new XML would be appended to the old.
              out.setPosition (0);
              out.truncate();
              out.writeText (text, false, false, nullptr);
          } },
        { "deleted", "violet-hot-pink", [] (const juce::File& target, const juce::String&) { ASSERT_TRUE (target.deleteFile()); } },
    };

    for (const auto& writer : writers)
    {
        SCOPED_TRACE (writer.what);
        const int before = listener.calls;
        writer.write (settingsFile(), xmlWithTheme (writer.theme));
        ASSERT_TRUE (lyrax::test::pumpUntil ([&] { return listener.calls > before; }, 3000));
        EXPECT_STREQ (settings.GetDrumTheme().id, writer.theme);
        // Lets any late notification of this writer arrive now, or the next round would count it
        // as its own.
        waitPastReload();
    }
    settings.listeners.remove (&listener);
}

TEST_F (AppSettingsTest, StoringTheValueItAlreadyHasWritesNothingAndCausesNoReload)
{
    AppSettings settings (settingsFile());
    CountingListener listener;
    settings.listeners.add (&listener);
    const auto takes = folder.getChildFile ("Takes").getFullPathName();

    settings.SetCaptureFolder (takes);
    // An instance hears of its own save too, so the count has to settle at 1 before the same value
    // is stored again.
    ASSERT_TRUE (lyrax::test::pumpUntil ([&] { return listener.calls == 1; }, 3000));
    waitPastReload();
    const auto written = settingsFile().getLastModificationTime();
    const auto content = settingsFile().loadFileAsString();

    juce::Thread::sleep (20); // a write now would move the modification time
    settings.SetCaptureFolder (takes);
    waitPastReload();

    EXPECT_EQ (listener.calls, 1);
    EXPECT_EQ (settingsFile().getLastModificationTime(), written);
    EXPECT_EQ (settingsFile().loadFileAsString(), content);
    settings.listeners.remove (&listener);
}

TEST_F (AppSettingsTest, OtherFilesInTheSettingsFolderCauseNoReload)
{
    AppSettings settings (settingsFile());
    CountingListener listener;
    settings.listeners.add (&listener);

    // The name begins with the settings file's full name, so a watcher that compared only the
    // beginning would reload here.
    const auto neighbour = settingsFile().getSiblingFile ("Lyrax Dizud.settings.xml.bak");
    ASSERT_TRUE (neighbour.replaceWithText ("<PROPERTIES/>"));
    const auto logs = settingsFile().getSiblingFile ("logs");
    ASSERT_TRUE (logs.createDirectory().wasOk());
    ASSERT_TRUE (logs.getChildFile ("a.txt").replaceWithText ("log"));
    waitPastReload();

    EXPECT_EQ (listener.calls, 0);
    settings.listeners.remove (&listener);
}

TEST_F (AppSettingsTest, TheSelectedDrumMappingIsSavedOrLeftExactlyAsItWas)
{
    AppSettings settings (settingsFile());

    ASSERT_TRUE (settings.SetSelectedDrumMapping ("user.my-kit", "My Kit").wasOk());
    {
        // A second instance has to read the file, so these values come from the disk and not from
        // the memory of the first.
        AppSettings reader (settingsFile());
        EXPECT_EQ (reader.properties->getValue (AppSettings::Keys::drumMidiMappingId), "user.my-kit");
        EXPECT_EQ (reader.properties->getValue (AppSettings::Keys::drumMidiMappingName), "My Kit");
    }

    blockSaving();
    const auto result = settings.SetSelectedDrumMapping ("user.other", "Other");

    EXPECT_TRUE (result.failed());
    EXPECT_EQ (result.getErrorMessage(), "Cannot save the selected drum mapping to application settings.");
    // Id and name go back together: the pair must never be left half changed.
    EXPECT_EQ (settings.properties->getValue (AppSettings::Keys::drumMidiMappingId), "user.my-kit");
    EXPECT_EQ (settings.properties->getValue (AppSettings::Keys::drumMidiMappingName), "My Kit");
    // juce::PropertiesFile saves pending changes when it is destroyed, so a flag left set here
    // would cause another attempt then.
    EXPECT_FALSE (settings.properties->needsToBeSaved());
}

TEST_F (AppSettingsTest, AChangeWhoseSaveFailsIsTakenBackAndLogged)
{
    AppSettings settings (settingsFile());
    const auto kept = folder.getChildFile ("Kept");
    settings.SetCaptureFolder (kept.getFullPathName());
    settings.SetDefaultAlgoName ("derod");

    blockSaving();
    lyrax::test::ScopedLogCapture log;
    // Two of these keys already have a value and compactDrumRows was never stored, because taking
    // a change back means restoring the old value in one case and removing the key in the other.
    settings.SetCaptureFolder (folder.getChildFile ("Lost").getFullPathName());
    EXPECT_FALSE (settings.StoreAndSave (AppSettings::Keys::compactDrumRows, false));
    settings.SetDefaultAlgoName ("other");

    EXPECT_EQ (settings.GetCaptureFolder(), kept);
    EXPECT_FALSE (settings.properties->containsKey (AppSettings::Keys::compactDrumRows)) << "a key that was absent stays absent";
    EXPECT_EQ (settings.properties->getValue (AppSettings::Keys::algoName), "derod");
    EXPECT_FALSE (settings.properties->needsToBeSaved());
    EXPECT_TRUE (log.contains ("Cannot save application settings to " + settingsFile().getFullPathName() + "."));
}

TEST_F (AppSettingsTest, ASettingsFolderThatCannotBeCreatedIsLoggedAndSettingsKeepTheirDefaults)
{
    // A plain file takes the place of the parent folder, so creating that directory has to fail.
    const auto blocker = folder.getChildFile ("blocked");
    ASSERT_TRUE (blocker.replaceWithText ("a file where the folder should be"));
    const auto file = blocker.getChildFile ("Lyrax Dizud.settings.xml");

    lyrax::test::ScopedLogCapture log;
    AppSettings settings (file);

    const auto lines = log.lines();
    ASSERT_EQ (lines.size(), 1) << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines[0].startsWith ("Cannot create settings directory: " + blocker.getFullPathName() + ": ")) << lines[0];
    // The reason after the prefix comes from the system and varies, so the test only asks that
    // there is one.
    EXPECT_GT (lines[0].length(), ("Cannot create settings directory: " + blocker.getFullPathName() + ": ").length());

    EXPECT_TRUE (settings.SetSelectedDrumMapping ("user.x", "X").failed());
    // The default passed here is returned only if the key is absent, so the refused id must have
    // been removed again.
    EXPECT_EQ (settings.properties->getValue (AppSettings::Keys::drumMidiMappingId, AppSettings::Defaults::drumMidiMappingId),
               "builtin.general-midi");
}

TEST_F (AppSettingsTest, AnUnreadableFileGivesTheDefaultsAndIsReplacedByTheNextSave)
{
    // Text without any markup counts as unreadable but not as damaged: the next save may replace
    // it, whereas the damaged files further down must be kept.
    writeSettingsFile ("this is not a settings file");
    AppSettings settings (settingsFile());
    EXPECT_EQ (&settings.GetDrumTheme(), &LyraxDrumThemes::violetHotPink);

    ASSERT_TRUE (settings.StoreAndSave (AppSettings::Keys::reverseMouseWheel, true));
    const auto xml = juce::parseXML (settingsFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PROPERTIES"));
    // Nothing was taken over from the old text, so the first VALUE is the one just stored; true is
    // written as 1.
    const auto* value = xml->getChildByName ("VALUE");
    ASSERT_NE (value, nullptr);
    EXPECT_EQ (value->getStringAttribute ("name"), "ReverseMouseWheel");
    EXPECT_EQ (value->getStringAttribute ("val"), "1");
}

// Files that JUCE's XML parser would read past its buffer on, or loop on for ever, are
// not given to it: the settings keep their defaults and the file stays as it was.
TEST_F (AppSettingsTest, ADamagedFileIsLoggedGivesTheDefaultsAndIsLeftAsItIs)
{
    const auto damaged = [] (const char* name) {
        juce::MemoryBlock data;
        // EXPECT and not ASSERT, since a lambda that returns a value cannot use the fatal form.
        EXPECT_TRUE (lyrax::test::testDataFile (juce::String ("damaged/settings_file/") + name).loadFileAsData (data));
        return data;
    };
    // The size leaves out the terminating NUL, so the block holds just the bytes of the text.
    const auto text = [] (const juce::String& xml) { return juce::MemoryBlock (xml.toRawUTF8(), xml.getNumBytesAsUTF8()); };
    // A valid entry in each of the texts made below: if a file were read even in part, the theme
    // would be amber-red and not the default.
    const juce::String themeValue ("<VALUE name=\"DrumTheme\" val=\"amber-red\"/>");

    // Four files from the test data, then four texts made here: a processing instruction between
    // the elements, a document type with an entity, 32 nested elements that are never closed, and
    // a file over the size limit. In the last, the spaces alone fill largestFileBytes, so the
    // markup around them takes it past the limit.
    for (const auto& contents : { damaged ("juce-xml-hang.settings.xml"),
                                  damaged ("juce-xml-heap-overflow-skipNextWhiteSpace.settings.xml"),
                                  damaged ("juce-xml-loop-instruction-inside-a-tag.settings.xml"),
                                  damaged ("binary-form-counting-two-billion-values.settings"),
                                  text ("<PROPERTIES>" + themeValue + "<?pi?>text</PROPERTIES>"),
                                  text ("<!DOCTYPE p [<!ENTITY a \"aaaa\">]><PROPERTIES>" + themeValue + "</PROPERTIES>"),
                                  text ("<PROPERTIES>" + themeValue + juce::String::repeatedString ("<a>", 32) + "</PROPERTIES>"),
                                  text ("<PROPERTIES>" + themeValue + juce::String::repeatedString (" ", (int) AppSettings::largestFileBytes) + "</PROPERTIES>") })
    {
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (settingsFile().replaceWithData (contents.getData(), contents.getSize()));

        lyrax::test::ScopedLogCapture log;
        AppSettings settings (settingsFile());
        EXPECT_EQ (&settings.GetDrumTheme(), &LyraxDrumThemes::violetHotPink);
        EXPECT_EQ (settings.properties->getAllProperties().size(), 0);
        ASSERT_FALSE (log.lines().isEmpty());
        EXPECT_TRUE (log.lines()[0].startsWith ("The settings file " + settingsFile().getFullPathName() + " is damaged and was not read: "))
            << log.lines()[0];

        // The refusal has to last beyond loading: a save would put a file holding this one key in
        // place of the old contents.
        EXPECT_FALSE (settings.StoreAndSave (AppSettings::Keys::reverseMouseWheel, true));
        juce::MemoryBlock after;
        ASSERT_TRUE (settingsFile().loadFileAsData (after));
        EXPECT_EQ (after, contents) << "the damaged file is not overwritten";
    }
}

// The two binary forms JUCE's properties file reads besides XML: a count of values, then
// keys and values as texts ending in NUL; the compressed form is the same after gzip.
TEST_F (AppSettingsTest, ReadsTheBinaryFormsWhoseCountMatchesWhatTheyHold)
{
    const auto binary = [] (juce::int32 count) {
        juce::MemoryOutputStream out;
        out.write ("PROP", 4);
        out.writeInt (count);
        // These are two key and value pairs, each text written with its NUL, so only a count of 2
        // is true. A count of 3 claims a pair that the bytes do not hold.
        for (const auto* text : { "DrumTheme", "amber-red", "MouseWheelAction", "0" })
            out.write (text, std::strlen (text) + 1);
        return out.getMemoryBlock();
    };
    const auto compressed = [&binary] (juce::int32 count) {
        const auto plain = binary (count);
        juce::MemoryOutputStream out;
        out.write ("CPRP", 4);
        {
            // The inner scope matters: the compressor writes the rest of its output when it is
            // destroyed, which must happen before the block is taken from the stream.
            juce::GZIPCompressorOutputStream gzip (out);
            // Skips the four bytes of the plain form's tag, as the compressed form has its own tag
            // in front, outside the gzip data. What is compressed starts with the count.
            gzip.write (static_cast<const char*> (plain.getData()) + 4, plain.getSize() - 4);
        }
        return out.getMemoryBlock();
    };

    // Each content with whether it may be read. The count of 2000000000 lies inside the gzip data,
    // so it can be checked only after decompressing.
    for (const auto& [contents, readable] : { std::pair { binary (2), true }, std::pair { compressed (2), true },
                                              std::pair { binary (3), false }, std::pair { compressed (2000000000), false } })
    {
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (settingsFile().replaceWithData (contents.getData(), contents.getSize()));
        lyrax::test::ScopedLogCapture log;
        AppSettings settings (settingsFile());
        EXPECT_EQ (&settings.GetDrumTheme(), readable ? &LyraxDrumThemes::amberRed : &LyraxDrumThemes::violetHotPink);
        // Readable contents must log nothing, and refused ones must leave a message.
        EXPECT_EQ (log.lines().isEmpty(), readable) << log.lines().joinIntoString ("\n");
    }
}

TEST_F (AppSettingsTest, DestructionDoesNotWriteBackValuesAnotherInstanceHasJustReplaced)
{
    // Held by pointer so that it can be destroyed between the write and the read. It was made
    // before the write, so it knows nothing of the new theme; if its destruction saved what it
    // holds, the reader would get the default theme instead of blue-cyan.
    auto stale = std::make_unique<AppSettings> (settingsFile());
    AppSettings writer (settingsFile());

    ASSERT_TRUE (writer.StoreAndSave (AppSettings::Keys::drumTheme, "blue-cyan"));
    stale.reset(); // before its watcher has read the change

    AppSettings reader (settingsFile());
    EXPECT_EQ (&reader.GetDrumTheme(), &LyraxDrumThemes::blueCyan);
}

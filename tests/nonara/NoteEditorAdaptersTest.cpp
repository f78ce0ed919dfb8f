// The real note editor as the two workspaces see it: the parts their makers build (note
// editor, header, zoom scrollbars) wired to one another, and the surfaces over the note
// editor's layers.

#include "nonara/NonAraNoteEditorAdapter.h"
#include "tests/noteeditor/NoteEditorTestSupport.h"
#include "views/ViewScrollbarWithZoom.h"
#include "views/WorkspaceNoteEditorAdapter.h"

namespace lyrax::test
{
namespace
{
    /** The note editor fixture's models, with the parts of both makers built over them. */
    class NoteEditorAdapters : public NoteEditorFixture
    {
    protected:
        // Both makers get the same model objects and settings, so one store or one settings change
        // in a test concerns both editors. The fields are filled by position, and both lists keep
        // the same order.
        NoteEditorAdapters()
        {
            ara = WorkspaceNoteEditorAdapter::makeParts ({ models.playHead, pitchModel, models.viewModel, models.song, *settings,
                                                           commandManager, undoManager, keyboardState });
            nonAra = NonAraNoteEditorAdapter::makeParts ({ models.playHead, pitchModel, models.viewModel, models.song,
                                                           *settings, commandManager, undoManager, keyboardState });
            // The two editors have different pointer types, and a braced list in a range-for needs
            // one element type, hence the casts to their common base.
            for (auto* part : { static_cast<juce::Component*> (ara.noteEditor.get()), static_cast<juce::Component*> (nonAra.editor.get()) })
            {
                // Both editors take the same rectangle, so the one added last covers the other.
                // That does no harm here, since these tests call the objects directly and send no
                // mouse input to the window.
                part->setBounds (0, 0, width, height);
                window.addAndMakeVisible (*part);
            }
        }

        // The resets spell out an order that the implicit member destruction would otherwise leave
        // to the layout of the two parts structs. The note editors go afterwards, with the members
        // themselves, and still before the base fixture's models that they were built over.
        ~NoteEditorAdapters() override
        {
            // As the workspaces do: the scrollbars and the header go before the note editor.
            nonAra.editor->DetachScrollbars();
            // Detaching comes first, while both scrollbars still exist, so the editor can let go
            // of live objects.
            nonAra.verticalScrollbar.reset();
            nonAra.horizontalScrollbar.reset();
            nonAra.header.reset();
            ara.verticalScrollbar.reset();
            ara.horizontalScrollbar.reset();
            ara.header.reset();
        }

        // The cast is to a reference, so a maker that returned another class would throw
        // std::bad_cast here and fail the test at once.
        WorkspaceNoteEditorAdapter& araEditor() { return dynamic_cast<WorkspaceNoteEditorAdapter&> (*ara.noteEditor); }
        NonAraNoteEditorAdapter& nonAraEditor() { return dynamic_cast<NonAraNoteEditorAdapter&> (*nonAra.editor); }

        WorkspaceNoteEditorParts ara;
        NonAraNoteEditor::Parts nonAra;
    };

    /** What one maker built, as the test reaches it. */
    struct BuiltParts
    {
        const char* maker;
        // The references own nothing: they point into the fixture's parts and stay valid only as
        // long as those do.
        NoteEditor& noteEditor;
        NoteEditorHeader& header;
        // Held as plain components, because the test itself checks that each is a
        // ViewScrollbarWithZoom.
        juce::Component& horizontal;
        juce::Component& vertical;
    };
} // namespace

// Each maker's header drives its own note editor, and the note editor's vertical zoom
// and fit button are the vertical scrollbar's; the zoom sliders say what they zoom.
TEST_F (NoteEditorAdapters, EachMakerWiresItsNoteEditorToItsHeaderAndScrollbars)
{
    // The pitched track is filled before either editor is pointed at it, and its single note
    // serves both passes of the loop.
    addTrack ("keys", false, false, true);
    store ("keys", "k", makeNoteResults ({ { 1.0f, 2.0f, 60 } }, false));

    const BuiltParts built[] = {
        { "ARA", araEditor().getNoteEditor(), dynamic_cast<WorkspaceNoteEditorAdapter::Header&> (*ara.header).getHeader(),
          *ara.horizontalScrollbar, *ara.verticalScrollbar },
        { "non-ARA", nonAraEditor().getNoteEditor(), dynamic_cast<NonAraNoteEditorAdapter::Header&> (*nonAra.header).getHeader(),
          *nonAra.horizontalScrollbar, *nonAra.verticalScrollbar },
    };
    for (const auto& parts : built)
    {
        SCOPED_TRACE (parts.maker);
        // Pointer casts give null for another class, and the two ASSERTs then end the test before
        // the pointers are used.
        auto* horizontal = dynamic_cast<ViewScrollbarWithZoom*> (&parts.horizontal);
        auto* vertical = dynamic_cast<ViewScrollbarWithZoom*> (&parts.vertical);
        ASSERT_NE (horizontal, nullptr);
        ASSERT_NE (vertical, nullptr);
        EXPECT_FALSE (horizontal->vertical);
        EXPECT_TRUE (vertical->vertical);
        EXPECT_EQ (horizontal->zoomSlider.getTooltip(), "Zoom time in/out");
        EXPECT_EQ (vertical->zoomSlider.getTooltip(), "Zoom notes in/out");

        // The pitched track comes first because the vertical zoom below is checked with a pitched
        // layer showing.
        parts.noteEditor.EditTrack ("keys");
        EXPECT_TRUE (vertical->isEnabled()) << "a pitched layer shows: the note axis scrolls";
        // The synchronous notification runs the slider's listeners before setValue returns, so the
        // zoom factor can be read on the next line. Slider value and factor are the same number:
        // 0.5 gives 0.5.
        vertical->zoomSlider.setValue (0.5, juce::sendNotificationSync);
        EXPECT_DOUBLE_EQ (parts.noteEditor.getZoomFactorY(), 0.5);

        // The note editor and the header are each told of the track; the test does not count on
        // one passing it to the other.
        parts.noteEditor.EditTrack ("drums");
        parts.header.EditTrack ("drums");
        store ("drums", "d", makeNoteResults ({ { 1.0f, 1.1f, 36 } }, true));
        auto& toggle = parts.header.getCompactDrumsButton();
        // The setting is read from the note editor, not from the button, so the later comparison
        // shows that the click got through to the editor.
        const auto compact = parts.noteEditor.getCompactDrumRowsSetting();
        // Setting the state silently leaves the handler uncalled; the test then calls it once by
        // hand, as a real click would. An empty handler would throw when called, hence the ASSERT
        // in between.
        toggle.setToggleState (! compact, juce::dontSendNotification);
        ASSERT_TRUE (toggle.onClick != nullptr);
        toggle.onClick();
        EXPECT_NE (parts.noteEditor.getCompactDrumRowsSetting(), compact) << "the header's toggle reaches its note editor";
        // A second click with the old state puts the setting back, so each pass leaves the shared
        // settings as it found them.
        toggle.setToggleState (compact, juce::dontSendNotification);
        toggle.onClick();
    }
}

// The ARA workspace's surface names, shows, hides, renames and refreshes the layers of
// the real note editor.
TEST_F (NoteEditorAdapters, TheAraSurfaceActsOnTheNoteEditorsLayers)
{
    // The results are kept in variables because later checks compare pointers: the surface must
    // hand out the very notes object that was stored, not an equal copy.
    auto a = makeNoteResults ({ { 1.0f, 1.1f, 36 } }, true);
    auto b = makeNoteResults ({ { 2.0f, 2.1f, 38 } }, true, 10.0, 10.0);
    store ("drums", "a", a);
    store ("drums", "b", b);
    // Calls go through the base class, the only view of the editor that the workspace has.
    WorkspaceNoteEditor& surface = araEditor();
    surface.EditTrack ("drums");

    EXPECT_EQ (surface.GetTrackName(), "drums");
    // A layer's name is built as track, bar, clip, colon and kind, and the list follows the order
    // in which the clips were stored.
    EXPECT_EQ (surface.GetLayerNames(), juce::StringArray ({ "drums|a:midi", "drums|b:midi" }));
    EXPECT_TRUE (surface.HasLayers());
    EXPECT_TRUE (surface.HasShownLayers());
    EXPECT_TRUE (surface.IsNoteLayer ("drums|a:midi"));
    EXPECT_FALSE (surface.IsNoteLayer ("drums|a:spec"));
    // With no clip chosen yet, the first layer is the one being edited.
    EXPECT_EQ (surface.GetEditingLayerName(), "drums|a:midi");
    EXPECT_EQ (surface.GetNoteLayerEvents ("drums|b:midi"), b->notes);
    // An unknown layer name gives null, so callers can ask without checking the list first.
    EXPECT_EQ (surface.GetNoteLayerEvents ("drums|c:midi"), nullptr);

    // EditClip takes the bare clip name and looks for it in the current track: "b" becomes
    // "drums|b:midi".
    surface.EditClip ("b");
    EXPECT_EQ (surface.GetEditingLayerName(), "drums|b:midi");

    auto* layerA = dynamic_cast<NoteLayer*> (araEditor().getNoteEditor().findLayer ("drums|a:midi").get());
    ASSERT_NE (layerA, nullptr);
    // The index is passed as text and checked on the layer object itself, which is why the layer
    // was looked up above.
    surface.SetNoteLayerGroupIndex ("drums|a:midi", "7");
    EXPECT_EQ (layerA->m_trackIndexText, "7");

    auto fresh = makeNoteResults ({ { 3.0f, 3.1f, 42 }, { 4.0f, 4.1f, 42 } }, true);
    // The layer keeps its name and place while its notes are swapped: one note before, two after.
    surface.TakeNoteResults ("drums|a:midi", fresh);
    EXPECT_EQ (surface.GetNoteLayerEvents ("drums|a:midi"), fresh->notes);

    // The rename keeps the layer's position in the list. From here on the layer answers to
    // "drums|a2:midi".
    surface.onClipRenamed ("drums", "a", "a2");
    EXPECT_EQ (surface.GetLayerNames(), juce::StringArray ({ "drums|a2:midi", "drums|b:midi" }));

    // One shown layer is enough for HasShownLayers, so it turns false only after the second hide.
    // Hiding removes nothing: b can be shown again, and a2 is still there to be removed while
    // hidden.
    surface.HideLayer ("drums|a2:midi");
    EXPECT_TRUE (surface.HasShownLayers());
    surface.HideLayer ("drums|b:midi");
    EXPECT_FALSE (surface.HasShownLayers());
    surface.ShowLayer ("drums|b:midi");
    EXPECT_TRUE (surface.HasShownLayers());
    surface.RemoveLayer ("drums|a2:midi");
    EXPECT_EQ (surface.GetLayerNames(), juce::StringArray ({ "drums|b:midi" }));

    // The total is a constant of the note editor, whatever layers exist, and the visible range
    // runs from the top to the bottom of the visible area.
    EXPECT_DOUBLE_EQ (surface.GetVerticalTotal(), NoteEditor::totalHeightUnits);
    const auto visible = araEditor().getNoteEditor().getVisibleArea();
    EXPECT_EQ (surface.GetVerticalVisibleRange(), juce::Range<double> (visible.getY(), visible.getBottom()));
}

// The capture workspace's surface: whether note layers exist and show, the key signature
// the header's column names notes in, and scrollbars that no longer act once detached.
TEST_F (NoteEditorAdapters, TheNonAraSurfaceReportsLayersKeepsTheKeyAndLetsGoOfTheScrollbars)
{
    NonAraNoteEditor& surface = nonAraEditor();
    surface.EditTrack ("drums");
    // A chosen track with nothing stored has no layers, so both answers start as false.
    EXPECT_FALSE (surface.hasNoteLayers());
    EXPECT_FALSE (surface.hasShownLayers());

    // The store reaches the track already being edited; no second EditTrack call is needed for the
    // layer to appear.
    store ("drums", "a", makeNoteResults ({ { 1.0f, 1.1f, 36 } }, true));
    EXPECT_TRUE (surface.hasNoteLayers());
    EXPECT_TRUE (surface.hasShownLayers());

    auto& column = dynamic_cast<NonAraNoteEditorAdapter::Header&> (*nonAra.header);
    EXPECT_EQ (column.getKeySignature().keyType, MusicU::Sharps);
    // Starting from the default key leaves its other fields at their defaults, so only the name
    // and the type differ.
    auto key = SongDataModel::DefaultKeySignature();
    key.keyName = "F";
    key.keyType = MusicU::Flats;
    column.setKeySignature (key);
    EXPECT_EQ (column.getKeySignature().keyName, "F");
    // The key must also reach the piano inside the header, not just be remembered by the column.
    EXPECT_EQ (column.getHeader().getPiano().keyType, MusicU::Flats);

    addTrack ("keys", false, false, true);
    store ("keys", "k", makeNoteResults ({ { 1.0f, 2.0f, 60 } }, false));
    // A pitched layer makes the vertical scrollbar usable, as in the first test; otherwise an
    // unchanged zoom would prove nothing about detaching.
    surface.EditTrack ("keys");
    auto& vertical = dynamic_cast<ViewScrollbarWithZoom&> (*nonAra.verticalScrollbar);
    const auto zoom = nonAraEditor().getNoteEditor().getZoomFactorY();
    // The fixture's destructor detaches again, so a second call has to be harmless.
    surface.DetachScrollbars();
    // Half the current zoom is a different value, so a slider that was still attached would change
    // the factor.
    vertical.zoomSlider.setValue (zoom / 2.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (nonAraEditor().getNoteEditor().getZoomFactorY(), zoom);
}
} // namespace lyrax::test

/*
 * Checks the audio layer against a backend that records events instead of making sound. The
 * fixture registers a few sounds, installs Audio with a ring of three players and keeps a pointer
 * to the backend. The tests then compare two views: what Audio reports about its slots, and which
 * events and volumes reached the backend. The last test works without the fixture, on a world
 * where no audio was installed.
 */
#include "engine/audio.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "support/world.h"

namespace engine {
namespace {

using Kind = HeadlessAudio::Event::Kind;

struct AudioTest : ::testing::Test {
  engine::testing::World world{3};
  Engine& e = *world.engine;
  HeadlessAudio* headless = nullptr;
  Audio* audio = nullptr;

  void SetUp() override {
    auto& resources = e.Service<Resources>();
    // "Sounds/Beep" lasts 0.5 s (generated samples); the others are files of unknown length.
    Sound beep{"Beep", "", std::make_shared<std::vector<std::int16_t>>(22050), 44100, 1};
    resources.Register("Sounds/Beep", beep);
    for (const char* name : {"Rain", "Click", "Merge", "Bg", "UpSpeed"}) {
      resources.Register(std::string("Sounds/") + name, Sound{name, std::string(name) + ".ogg"});
    }
    auto backend = std::make_unique<HeadlessAudio>();
    // Taken before the move below, which empties backend; the object itself stays where it is, so
    // the pointer remains good while the audio holds it.
    headless = backend.get();
    audio = &Audio::Install(e, std::move(backend), 3);
  }
};

TEST_F(AudioTest, TheRingUsesItsPlayersInTurnAndCutsOffTheOldest) {
  EXPECT_EQ(audio->PlaySound("Sounds/Rain", true), 0);
  EXPECT_EQ(audio->PlaySound("Sounds/Click"), 1);
  EXPECT_EQ(audio->PlaySound("Sounds/Nope"), -1);  // unknown: nothing plays, the ring stays
  EXPECT_EQ(audio->PlaySound("Sounds/Merge", false, 0.3f), 2);
  // Three successful starts filled slots 0, 1 and 2, so the turn wraps round to 0.
  EXPECT_EQ(audio->nextPlayer(), 0);
  EXPECT_TRUE(audio->playing(0));
  // A full round later the looping rain is replaced; stopping "the rain slot" stops the click.
  EXPECT_EQ(audio->PlaySound("Sounds/Click"), 0);
  EXPECT_EQ(audio->soundOn(0), "Sounds/Click");
  // Stopping goes by slot number and not by sound, so a caller that keeps an old number hits
  // whatever plays there now.
  audio->StopSound(0);
  audio->StopSound(3);   // outside the ring: ignored
  audio->StopSound(-1);  // the "no slot" answer of an unknown path: ignored
  EXPECT_FALSE(audio->playing(0));
  EXPECT_EQ(audio->soundOn(0), "");
  EXPECT_EQ(headless->soundsPlayed(), (std::vector<std::string>{"Sounds/Rain", "Sounds/Click",
                                                                "Sounds/Merge", "Sounds/Click"}));
  EXPECT_TRUE(headless->events()[0].loop);
  // Index 2 is the merge sound because the unknown path before it left no event behind.
  EXPECT_FLOAT_EQ(headless->events()[2].volume, 0.3f);

  // A detached sound does not move the ring.
  EXPECT_TRUE(audio->PlayDetached("Sounds/Merge", 0.3f));
  EXPECT_EQ(headless->events().back().player, AudioBackend::kDetachedPlayer);
  // Still 1, as the second click took slot 0 and the detached sound took none.
  EXPECT_EQ(audio->nextPlayer(), 1);
  audio->StopAllSounds();
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(audio->playing(i));
}

TEST_F(AudioTest, MutingSilencesRunningPlayersAndVolumesMultiply) {
  const int rain = audio->PlaySound("Sounds/Rain", true, 0.5f);
  audio->PlayMusic("Sounds/Bg");
  audio->SetSoundVolume(0.5f);
  // The sound's own 0.5 times the overall 0.5 gives 0.25.
  EXPECT_FLOAT_EQ(headless->soundVolume(rain), 0.25f);
  audio->SetSoundsMuted(true);
  audio->SetMusicMuted(true);
  EXPECT_FLOAT_EQ(headless->soundVolume(rain), 0.0f);
  EXPECT_FLOAT_EQ(headless->musicVolume(), 0.0f);
  EXPECT_TRUE(audio->playing(rain));  // still running, silently
  EXPECT_TRUE(audio->musicPlaying());
  const int click = audio->PlaySound("Sounds/Click");
  EXPECT_FLOAT_EQ(headless->events().back().volume, 0.0f);
  audio->SetSoundsMuted(false);
  audio->SetMusicMuted(false);
  EXPECT_FLOAT_EQ(headless->soundVolume(rain), 0.25f);
  // Started while muted, the click still kept its own volume of 1, so unmuting brings it to 1 x
  // 0.5.
  EXPECT_FLOAT_EQ(headless->soundVolume(click), 0.5f);
  EXPECT_FLOAT_EQ(headless->musicVolume(), 1.0f);

  // Music: replaced, an unknown path leaves it as it was, stopped.
  EXPECT_TRUE(audio->PlayMusic("Sounds/UpSpeed"));
  EXPECT_FALSE(audio->PlayMusic("Sounds/Nope"));
  EXPECT_EQ(audio->music(), "Sounds/UpSpeed");
  audio->StopAll();
  EXPECT_FALSE(audio->musicPlaying());
  EXPECT_EQ(audio->music(), "");
  EXPECT_EQ(headless->musicPlayed(), (std::vector<std::string>{"Sounds/Bg", "Sounds/UpSpeed"}));
  EXPECT_EQ(headless->events().back().kind, Kind::StopMusic);
}

TEST_F(AudioTest, AShortSoundEndsAfterItsLengthInTheAudioTurn) {
  EXPECT_TRUE(e.HasFrameService("audio"));
  const int beep = audio->PlaySound("Sounds/Beep");
  const int rain = audio->PlaySound("Sounds/Rain", true);
  e.Tick(0.3);
  EXPECT_TRUE(audio->playing(beep));
  // 0.6 s have now passed, more than the beep's 0.5 s; the looping rain goes on.
  e.Tick(0.3);
  EXPECT_FALSE(audio->playing(beep));
  EXPECT_TRUE(audio->playing(rain));
}

TEST(AudioOf, InstallsASilentRingOfEightWhenNoneIsInstalled) {
  engine::testing::World world(1);
  Audio& audio = Audio::Of(*world.engine);
  EXPECT_EQ(audio.players(), 8);
  // The addresses are compared: a second call must find the installed audio and not build another.
  EXPECT_EQ(&Audio::Of(*world.engine), &audio);
  EXPECT_EQ(audio.PlaySound("Sounds/Click"), -1);  // no resources: nothing resolves
}

}  // namespace
}  // namespace engine

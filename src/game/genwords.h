// The words of the general data (`gen`) that the system reads, by name.
// Words marked "+1" hold a record number + 1, 0 meaning none; "last" words
// hold the highest record number of their lump. The game-state words
// (42, 44..54, 57..76) are saved with the game.
#pragma once

enum GenWord : int {
  GEN_MAXMAP = 0,            // last map; script map arguments are clamped to it
  GEN_TITLEBACKDROP = 1,     // ".mxs" record of the title screen
  GEN_TITLESONG = 2,         // +1
  GEN_VICTORYSONG = 3,       // +1, played when a battle is won
  GEN_MAXHEROPICTURE = 26,   // last hero battle picture
  GEN_MAXWALKABOUT = 30,     // last walkabout picture
  GEN_MAXATTACK = 34,
  GEN_MAXHERO = 35,
  GEN_MAXENEMY = 36,
  GEN_MAXFORMATION = 37,
  GEN_MAXTEXTBOX = 39,
  GEN_NEWGAMESCRIPT = 41,    // 0 none
  GEN_DEATHSCRIPT = 42,      // 0 none; game state
  GEN_SUSPEND = 44,          // SuspendBit bits; game state
  GEN_CAMERAMODE = 45,       // 0 follow hero, 1 follow NPC, 2 pan, 3 focus, -1 stopped
  GEN_CAMERAARG1 = 46,       // the camera mode's arguments, 46..49
  GEN_CAMERAARG2 = 47,
  GEN_CAMERAARG3 = 48,
  GEN_CAMERAARG4 = 49,
  GEN_SCRIPTBACKDROP = 50,   // +1, shown by a script
  GEN_PLAYDAYS = 51,         // play time, up to 32767 days
  GEN_PLAYHOURS = 52,
  GEN_PLAYMINUTES = 53,
  GEN_PLAYSECONDS = 54,
  GEN_LOADGAMESCRIPT = 57,   // 0 none
  GEN_TEXTBOXBACKDROP = 58,  // +1, shown by a textbox
  GEN_JOYSTICKLOADED = 60,   // 1 once the joystick settings were read
  GEN_POISONCHAR = 61,       // characters shown in battle, below 1: the default
  GEN_STUNCHAR = 62,
  GEN_DAMAGECAP = 63,        // cap on one hit and on poison, 0 none
  GEN_MUTECHAR = 64,
  GEN_STATCAPS = 65,         // 65..76: caps of stats 0..11, 0 none; game state
  GEN_MAXSOUND = 77,         // last sound effect
  GEN_MASTERPALETTE = 78,
  GEN_VERSION = 95,          // game format version
  GEN_STARTMONEY = 96,
  GEN_MAXBACKDROP = 100,     // number of backdrops
  GEN_OPTIONS = 101,         // OptionBit bits
  GEN_STARTX = 102,          // in tiles
  GEN_STARTY = 103,
  GEN_STARTMAP = 104,
  GEN_MAXFORMATIONBACKDROP = 172,
  GEN_ACCEPTSOUND = 173,     // menu sounds, +1
  GEN_CANCELSOUND = 174,
  GEN_CURSORSOUND = 175,
  GEN_TEXTBOXSOUND = 176,    // +1, a textbox line
};

// Bits of GEN_SUSPEND.
enum SuspendBit : int {
  SUSPEND_NPCS = 0,           // NPCs do not move
  SUSPEND_PLAYER = 1,         // the player cannot walk or open the menu
  SUSPEND_OBSTRUCTION = 2,    // heroes and NPCs pass each other; step-on NPCs do not fire
  SUSPEND_HEROWALLS = 3,      // heroes ignore walls
  SUSPEND_NPCWALLS = 4,       // NPCs ignore walls
  SUSPEND_CARAVAN = 5,        // heroes move independently
  SUSPEND_RANDOMBATTLES = 6,
  SUSPEND_BOXADVANCE = 7,     // the use key does not advance textboxes
  SUSPEND_OVERLAY = 8,        // overhead tiles are not drawn over the heroes
  SUSPEND_AMBIENTMUSIC = 9,   // entering a map keeps the music
};

// Bits of GEN_OPTIONS.
enum OptionBit : int {
  OPT_PAUSEONSPELLMENU = 0,   // ready meters stop while the spell or item menu is open
  OPT_CARAVAN = 1,            // the whole party walks and is drawn
  OPT_LEVELUPNOHP = 2,        // a level-up does not restore HP
  OPT_LEVELUPNOMP = 3,        // nor MP
  OPT_INNNOREVIVE = 4,        // inns do not restore dead heroes
  OPT_TEAMMODE = 5,           // the party screen works in team mode
  OPT_HIDEREADYBARS = 6,
  OPT_HIDEHPBARS = 7,
  OPT_NODEBUGKEYS = 8,
  OPT_LEVELUPCAPS = 9,        // level-ups add equipment bonuses again and apply the stat caps
  OPT_SCRIPTREENTRY = 10,     // a trigger may start a script already running
  OPT_SKIPTITLE = 11,
  OPT_SKIPLOADSCREEN = 12,
  OPT_PAUSEONMENUS = 13,      // ready meters stop while any hero menu is open
  OPT_NOMENUPOINTER = 14,     // no pointer over the hero whose battle menu is open
};

// Reads a block stream written by the game with the framework's own binary
// formatter and writes it back with that formatter, so the test can compare
// both directions. Built by the interop test when mono is installed.
using System;
using System.Collections.Generic;
using System.IO;
using System.Reflection;
using System.Runtime.Serialization.Formatters.Binary;

[assembly: AssemblyVersion("1.0.0.0")]

public class GameManager {
  public enum ControlMethods { Joystick = 0, Tilt = 1 }
}

[Serializable]
public class MissionStore {
  public bool IsCompleted;
  public int TotalPasses;
  public int TotalFails;
  public int TotalAttempts;
  public int StarRating;
  public MissionStore(bool c, int p, int f, int a, int s) { IsCompleted = c; TotalPasses = p; TotalFails = f; TotalAttempts = a; StarRating = s; }
}

[Serializable]
public class ModeStore {
  public int LastViewedPage;
  public List<MissionStore> Missions = new List<MissionStore>();
}

[Serializable]
public class SettingsStore {
  public bool SoundEnabled;
  public bool MusicEnabled;
  public GameManager.ControlMethods ControlMethod;
}

[Serializable]
public class AnalyticsStore {
  public int TotalPlays;
  public float TotalPlayTime;
  public float TotalIngamePlayTime;
  public int TotalLaunches;
  public int TotalCompleted;
  public int TotalFailed;
  public int TotalSkipped;
  public int TotalRetries;
  public int LastSelectedVehicleID;
  public int TotalBikeSelectViews;
  public bool HasSeenIntroTutorial;
  public bool HasSelectedControls;
  public bool HasBeenToldAboutSkipping;
  public bool HasEverOpenedBikeSelect;
  public bool HasBeenNotifiedAboutBikeSelect;
  public bool HasBeenNotifiedAboutMissions;
}

[Serializable]
public class VehicleStore {
  public float MilesDriven;
}

public static class SaveInterop {
  public static int Main(string[] args) {
    // SaveInterop.exe IN OUT: deserialize IN, print the root's type and list
    // capacities, serialize it again to OUT. "fresh OUT": a block built here.
    var formatter = new BinaryFormatter();
    object root;
    if (args[0] == "fresh") {
      var modes = new List<ModeStore>();
      for (int m = 0; m < 2; m++) {
        var mode = new ModeStore();
        mode.LastViewedPage = m + 1;
        for (int i = 0; i < 5 * m; i++) mode.Missions.Add(new MissionStore(i % 2 == 0, i, i + 1, i + 2, i % 4));
        modes.Add(mode);
      }
      root = modes;
    } else {
      using (var input = File.OpenRead(args[0])) root = formatter.Deserialize(input);
    }
    Console.Write(root.GetType().Name);
    var modeList = root as List<ModeStore>;
    if (modeList != null) {
      Console.Write(" capacity " + modeList.Capacity);
      foreach (var mode in modeList) Console.Write(" " + mode.Missions.Count + "/" + mode.Missions.Capacity);
    }
    var settings = root as SettingsStore;
    if (settings != null) Console.Write(" " + settings.ControlMethod);
    Console.WriteLine();
    using (var output = File.Create(args[1])) formatter.Serialize(output, root);
    return 0;
  }
}

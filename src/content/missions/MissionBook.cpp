/*
 * Turns a fixed table of authored missions into placed ones, ready to be filled into the game's
 * catalogue. PatrolMissions goes through the table in order, generates the city a mission needs
 * the first time its map comes up, and lays a StreetGrid over that city. Place then follows the
 * mission's walk on the grid and derives the spawn, the pickups, the target or the suspect's
 * route, and some star times from the streets walked. A walk that cannot be followed does not stop
 * the run: its mission stays in the list with an error text instead of positions.
 */
#include "content/missions/MissionBook.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "content/maps/CityGenerator.h"
#include "content/missions/StreetGrid.h"

namespace content {

namespace {

using Types = MissionManager::MissionTypes;

// One authored mission. The walk starts at junction (i, j); its meaning by type:
// Collect — a pickup halfway along every street walked; DriveToDestination —
// the destination is the last junction; the AI types — the suspect's route.
struct Plan {
  // The table fills these fields by position, so reordering them or inserting one in the middle
  // silently shifts the values of the entries. An entry that wants a later field must also spell
  // out the ones before it: a Collect mission passes a suspect, a damage and a colour only to
  // reach its pace.
  Types type;
  int map;
  int i, j;
  // Read by StreetGrid::Follow together with (i, j); the streets it yields set the length that
  // star times are worked out from.
  const char* walk;
  const char* name;
  const char* brief;
  SuspectKind suspect = SuspectKind::Car;
  float damage = 0.0f;                   // FollowDestroy
  engine::Color colour{1, 1, 1, 1};      // the suspect's paint
  // Multiplies the assumed speed and leaves the fixed seconds alone. At 1.3 the 20 m/s of a good
  // Collect run becomes 26 m/s, so 1000 m allows about 48.5 s instead of 60.
  float pace = 1.0f;                     // star limits shrink as missions get harder
};

// There is no default case, so a compiler that checks switches over enums can warn when a new type
// lacks a text. The empty string after the switch covers a value that matches none of the cases.
const char* Objective(Types type) {
  switch (type) {
    case Types::Collect: return "[b]Evidence[/b]";
    case Types::FollowFar: return "[b]Spook meter[/b]";
    case Types::FollowDestroy: return "[b]Suspect vehicle[/b]";
    case Types::FollowNear: return "[b]Distance[/b]";
    case Types::DriveToDestination: return "[b]Destination[/b]";
    case Types::Escort: return "[b]Escort[/b]";
  }
  return "";
}

// The hint of tailing missions, shown until the player first opens the throttle.
constexpr const char* kTailHint =
    "[FFFF00]Don't get too close![-]\\nKeep the spook meter in the [00FF00]green zone[-]";

const engine::Color kRed{0.55f, 0.05f, 0.05f, 1}, kBlack{0.08f, 0.08f, 0.09f, 1}, kWhite{0.92f, 0.92f, 0.9f, 1},
    kBlue{0.1f, 0.25f, 0.7f, 1}, kGreen{0.1f, 0.45f, 0.2f, 1}, kSilver{0.6f, 0.62f, 0.66f, 1},
    kOrange{0.9f, 0.45f, 0.05f, 1}, kPurple{0.4f, 0.1f, 0.5f, 1};

// Built on the first call and kept for the life of the program, so the reference stays valid. The
// order of the entries is the play order, because PatrolMissions keeps it.
const std::vector<Plan>& Plans() {
  static const std::vector<Plan> plans = {
      // ---- page 1: learning the beat ----
      {Types::DriveToDestination, 0, 2, 4, "EEE", "First Shift",
       "[b]Welcome to the force, rookie![/b]\nThe sergeant wants you at the [FFFF00]Elm Street checkpoint[-] before the "
       "morning rush. Follow the [FFFF00][b]GPS arrow[/b][-] and don't take the scenic route."},
      {Types::Collect, 0, 5, 7, "NNNE", "Lost Property",
       "A delivery van shed its parcels all over [FFFF00]Oak Hill[-]. Ride through the [FFFF00]light beams[-] and "
       "collect every [b]parcel[/b] before someone helps themselves."},
      {Types::FollowNear, 1, 2, 10, "EEEEE", "Stay On Him",
       "A [FFFF00]silver hatchback[-] just ran a red light on [b]10th Avenue[/b]. Stick to his bumper and [FFFF00]stay "
       "close[-] until he pulls over.",
       SuspectKind::Car, 0, kSilver},
      {Types::Escort, 1, 6, 4, "NNNN", "Blood Run",
       "The hospital needs [FFFF00]blood supplies[-] from the depot, fast. Ride alongside the [b]courier van[/b] up "
       "[FFFF00]Sixth Street[-] and keep it in sight all the way.",
       SuspectKind::Car, 0, kWhite},
      {Types::FollowDestroy, 0, 1, 4, "EEEEE", "Joyrider",
       "A teenager has taken his dad's [FFFF00]red sports car[-] for a spin down the high street. [b]Ram him[/b] until "
       "the car gives up - gently, it's a classic.",
       SuspectKind::Car, 100.0f, kRed},
      {Types::FollowFar, 1, 1, 2, "EEEEEN", "Quiet Tail",
       "Intelligence says this [FFFF00]black saloon[-] is heading to a drop-off. [b]Tail it[/b] without being seen: "
       "too close and he bolts, too far and we lose the lead.",
       SuspectKind::Car, 0, kBlack},
      // ---- page 2: the city wakes up ----
      {Types::Collect, 1, 8, 8, "NENWN", "Paper Trail",
       "A fraudster's shredder bags burst on the way to the dump. Pick up every [FFFF00]evidence bag[-] around the "
       "[b]financial district[/b] before the wind takes them.",
       SuspectKind::Car, 0, kWhite, 1.1f},
      {Types::DriveToDestination, 1, 3, 5, "NNEENN", "Alarm Call",
       "The alarm at [FFFF00]Harbour Jewellers[-] has gone off. Get there [b]before the crew leaves[/b] - every "
       "second counts.",
       SuspectKind::Car, 0, kWhite, 1.1f},
      {Types::FollowNear, 0, 3, 7, "NNNNE", "Dine And Dash",
       "A couple skipped a very large bill at [FFFF00]Le Petit Bistro[-]. Their [b]blue estate[/b] is crawling "
       "through the lanes - stay right behind them.",
       SuspectKind::Car, 0, kBlue, 1.1f},
      {Types::FollowDestroy, 1, 9, 2, "EEENN", "Smash And Grab",
       "The gang that hit the phone shop is escaping on a [FFFF00]motorbike[-]. Knock it over before it reaches the "
       "ring road!",
       SuspectKind::Bike, 150.0f, kOrange, 1.1f},
      {Types::Escort, 0, 0, 2, "EEEEE", "Mayor's Motorcade",
       "The [FFFF00]mayor[-] is late for the ribbon cutting. Escort the [b]black limousine[/b] across town and don't "
       "let it out of your sight.",
       SuspectKind::Car, 0, kBlack, 1.1f},
      {Types::FollowFar, 0, 1, 9, "ESSSSS", "The Informant",
       "Our informant is meeting someone on the [FFFF00]west side[-]. Follow his [b]green hatchback[/b] at a "
       "distance - if he spots a cop he'll call it off.",
       SuspectKind::Car, 0, kGreen, 1.1f},
      // ---- page 3: rush hour ----
      {Types::DriveToDestination, 0, 0, 0, "NNEENNNN", "Across Town",
       "A crash has blocked the [FFFF00]river bridge[-] and traffic control needs an officer on the spot. It's a "
       "long way - [b]ride fast and ride smart[/b].",
       SuspectKind::Car, 0, kWhite, 1.2f},
      {Types::Collect, 0, 8, 8, "NNNWSSSS", "Speed Trap Sweep",
       "Somebody stole the [FFFF00]speed cameras[-] and dumped them round the east end. Recover every one before the "
       "chief finds out.",
       SuspectKind::Car, 0, kWhite, 1.2f},
      {Types::Escort, 1, 2, 12, "EEEEEE", "Witness Protection",
       "A key witness is being moved to a [FFFF00]safe house[-]. Stay with the [b]white van[/b] - the people she's "
       "testifying against know the route.",
       SuspectKind::Car, 0, kWhite, 1.2f},
      {Types::FollowFar, 1, 14, 3, "NNNNNN", "Counterfeit Cash",
       "This [FFFF00]purple saloon[-] is carrying fake banknotes to the printers. Follow it up [b]the east side[/b] "
       "and find out where they're made.",
       SuspectKind::Car, 0, kPurple, 1.2f},
      {Types::FollowNear, 1, 11, 11, "WWWWWS", "Hit And Run",
       "A [FFFF00]orange hatchback[-] clipped a cyclist and drove off. Don't lose him in the [b]downtown grid[/b] - "
       "back-up is on the way.",
       SuspectKind::Car, 0, kOrange, 1.2f},
      {Types::Escort, 1, 6, 0, "NNNNNN", "Armoured Truck",
       "The [FFFF00]armoured truck[-] is crossing the busy [b]Sixth and Second[/b] junction - traffic control has "
       "closed it for you. Stay close and keep the cash safe.",
       SuspectKind::Car, 0, kSilver, 1.2f},
      // ---- page 4: the city's worst ----
      {Types::FollowDestroy, 0, 3, 4, "EEEEEEE", "Getaway Driver",
       "The bank robbers' [FFFF00]getaway car[-] is tearing along the avenue. It's tough and it's fast - [b]ram it "
       "hard and often[/b] until it stops.",
       SuspectKind::Car, 250.0f, kBlack, 1.3f},
      {Types::Collect, 1, 3, 7, "NNEEESSEN", "Stolen Cargo",
       "A lorry load of [FFFF00]smartphones[-] was dumped when the thieves panicked. Collect every box across the "
       "[b]west end[/b] before the scavengers do.",
       SuspectKind::Car, 0, kWhite, 1.3f},
      {Types::DriveToDestination, 1, 1, 1, "NNNNNNNNEN", "Officer Down",
       "An officer needs [FFFF00]urgent assistance[-] at the old cinema. It's on the far side of the city - [b]don't "
       "stop for anything[/b].",
       SuspectKind::Car, 0, kWhite, 1.3f},
      {Types::FollowFar, 0, 6, 1, "ENWWWWW", "The Big Buyer",
       "The smuggler's [FFFF00]red saloon[-] is heading to meet the big buyer. [b]Tail it all the way[/b] without "
       "being seen and we'll catch them both.",
       SuspectKind::Car, 0, kRed, 1.3f},
      {Types::FollowNear, 0, 9, 2, "NNNNNNE", "Car Thief",
       "A car thief is testing his new ride on the [FFFF00]east side[-]. Stay glued to his tail through the [b]back "
       "streets[/b].",
       SuspectKind::Car, 0, kSilver, 1.3f},
      {Types::FollowDestroy, 0, 0, 7, "EEEEEEE", "Last Stand",
       "The gang leader himself is escaping on a [FFFF00]stolen motorbike[-]. This is it, officer: [b]take him "
       "down[/b].",
       SuspectKind::Bike, 300.0f, kPurple, 1.3f},
  };
  return plans;
}

bool HasSuspect(Types type) {
  return type == Types::FollowFar || type == Types::FollowDestroy || type == Types::FollowNear || type == Types::Escort;
}

// Only the heading counts: height is dropped so that a slope cannot pitch the bike. Two points
// that coincide on the ground have no direction and cannot be normalised, so they give the
// identity rotation.
engine::Quat Facing(const engine::Vec3& from, const engine::Vec3& to) {
  engine::Vec3 d = to - from;
  d.y = 0.0f;
  return d.Length() > 0.0f ? engine::Quat::LookRotation(d.Normalized()) : engine::Quat::Identity();
}

// The route moved off the centreline into the lane of its direction of
// travel, where the traffic going its way drives: on the centreline the
// suspect meets every oncoming car nose to nose, and swerving from them it
// runs into the kerb. Each point moves to the right of the line through its
// neighbours (at a turn, across the bisector of the two streets).
std::vector<engine::Vec3> KeepRight(const std::vector<engine::Vec3>& route) {
  // The offsets go into a copy while directions are read from the untouched route. Moving points
  // in place would let each shifted point bend the direction of the next one.
  std::vector<engine::Vec3> out = route;
  for (size_t k = 0; k < route.size() && route.size() > 1; ++k) {
    // The indices are clamped at both ends, so the first and last points use the line to their
    // only neighbour. A route of one point never enters the loop and comes back unchanged.
    engine::Vec3 d = route[std::min(k + 1, route.size() - 1)] - route[k > 0 ? k - 1 : 0];
    d.y = 0.0f;
    // When both neighbours lie at the same spot, as when a route doubles straight back, there is
    // no direction to be right of, and the point stays on the centreline.
    if (d.Length() <= 1e-3f) continue;
    d = d.Normalized();
    // (z, -x) is the direction turned a quarter to the right on the ground. Heading along +z, d is
    // (0, 0, 1) and the point moves towards +x; heading along +x it moves towards -z.
    out[k] += engine::Vec3(d.z, 0.0f, -d.x) * CityGenerator::kLaneOffset;
  }
  return out;
}

// Waypoints along the streets walked, no more than ~100 m apart, from `gap`
// metres into the first street.
std::vector<engine::Vec3> RouteAlong(const StreetGrid::Walk& walk, float gap) {
  std::vector<engine::Vec3> route;
  for (size_t k = 0; k < walk.streets.size(); ++k) {
    const auto& street = walk.streets[k];
    const float length = StreetGrid::Length(street);
    const float from = k == 0 ? gap : 0.0f;
    // Only the first street adds its starting point. A later one begins at the junction where the
    // street before it ended, and adding that again would put the same waypoint in twice.
    if (k == 0) route.push_back(StreetGrid::Along(street, from));
    // Rounding up keeps each piece at 100 m or less. A first street of 250 m with a gap of 30
    // leaves 220 m, which makes 3 pieces of about 73 m and waypoints at 30, 103, 177 and 250 m. At
    // least one piece is made, so the junction at the street's end is always reached.
    const int pieces = std::max(1, static_cast<int>(std::ceil((length - from) / 100.0f)));
    // The product is taken before the division, which keeps the sum in floats. Written as p /
    // pieces on its own it would be an integer division, giving 0 for all but the last piece.
    for (int p = 1; p <= pieces; ++p) route.push_back(StreetGrid::Along(street, from + (length - from) * p / pieces));
  }
  // The shift comes last because it needs the whole route: a point at a junction takes its
  // direction from the streets on both sides of it.
  return KeepRight(route);
}

// Copies what the plan states outright first, then adds what depends on the walk. Callers must
// look at error before they use a position, since a failed walk leaves only the copied fields
// filled.
PlacedMission Place(const Plan& plan, const StreetGrid& grid) {
  PlacedMission placed;
  MissionData& m = placed.data;
  m.MissionName = plan.name;
  m.MapId = plan.map;
  m.MissionType = plan.type;
  m.MissionBrief = plan.brief;
  m.ObjectiveBarText = Objective(plan.type);
  m.AIVehicleColour = plan.colour;
  m.TargetDamage = plan.damage;
  placed.suspect = plan.suspect;
  const StreetGrid::Walk walk = grid.Follow(plan.i, plan.j, plan.walk);
  if (!walk.valid) {
    // The mission's name goes in front so that the faulty entry can be found in the table.
    placed.error = std::string(plan.name) + ": " + walk.error;
    return placed;
  }
  placed.walkLength = walk.length;
  const auto& js = walk.junctions;
  const engine::Vec3 start = js.front();
  placed.spawnPosition = start;
  // Aims at a point 20 m into the first street, so the bike starts out facing the way the walk
  // goes.
  placed.spawnRotation = Facing(js[0], StreetGrid::Along(walk.streets.front(), 20.0f));
  const float pace = plan.pace;
  switch (plan.type) {
    case Types::Collect: {
      for (const auto& street : walk.streets)
        m.ItemSpawnLocations.push_back(StreetGrid::Along(street, StreetGrid::Length(street) * 0.5f));
      // A clean run rides the walk at about 20 m/s; a sloppy one needs half again.
      m.TimesForStarRewards = {walk.length / (13.0f * pace) + 25.0f, walk.length / (20.0f * pace) + 10.0f};
      break;
    }
    // The walk only measures the distance here; the player gets its last junction as the target
    // and may take another way. The first limit is the looser one: 1000 m at pace 1 gives 77.5 s
    // and about 47.7 s.
    case Types::DriveToDestination:
      m.TargetLocation = js.back();
      m.TimesForStarRewards = {walk.length / (16.0f * pace) + 15.0f, walk.length / (24.0f * pace) + 6.0f};
      break;
    case Types::FollowDestroy:
    case Types::FollowFar:
    case Types::FollowNear:
    case Types::Escort: {
      // The suspect waits ahead on the first street: out of the spook zone
      // for tailing missions, close by for the others.
      const float gap = plan.type == Types::FollowFar ? 95.0f : 30.0f;
      // The gap moves only the suspect. The player still spawns at the junction itself, so the gap
      // is also the distance between them at the start, measured along the street.
      placed.route = RouteAlong(walk, gap);
      if (plan.type == Types::FollowFar) m.MiniBrief = kTailHint;
      // Of the four suspect types only this one is given star times here. At pace 1 a walk of 1000
      // m gives 130 s and 72.5 s.
      if (plan.type == Types::FollowDestroy)
        m.TimesForStarRewards = {walk.length / (10.0f * pace) + 30.0f, walk.length / (16.0f * pace) + 10.0f};
      // True for the three types that keep the player close to the suspect or ramming it, false
      // for the distant tail. Collect and DriveToDestination keep the default of false.
      placed.largeTrafficExcluded = plan.type != Types::FollowFar;
      break;
    }
  }
  return placed;
}

}  // namespace

// Mode 0 is the training mode; every other number, kPatrolMode included, gets the patrol name.
const char* MissionBook::ModeName(int mode) { return mode == 0 ? "Training" : "Patrol"; }

std::vector<PlacedMission> MissionBook::PatrolMissions() {
  // Cities are kept by map id for the length of this call, so missions that share a map share one
  // generated city. The table uses maps 0 and 1, so two are generated for all its entries.
  std::map<int, CityData> cities;
  std::vector<PlacedMission> out;
  for (const Plan& plan : Plans()) {
    auto it = cities.find(plan.map);
    if (it == cities.end()) it = cities.emplace(plan.map, CityGenerator::Generate(plan.map)).first;
    // The grid lives for one turn of the loop and the city outlives it. Entries of a std::map do
    // not move when others are added, so the city stays where it is.
    const StreetGrid grid(it->second);
    // Missions with an error are added too, so an index in the result matches the index in the
    // table.
    out.push_back(Place(plan, grid));
  }
  return out;
}

}  // namespace content

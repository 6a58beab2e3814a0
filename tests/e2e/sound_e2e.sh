#!/bin/bash
# End to end: what the player hears from the real program on a private X
# server (Xvfb), driven by xdotool. OpenAL Soft mixes into a WAV file instead
# of a device (its wave backend, chosen by an ALSOFT_CONF file of the run's
# own), from the moment the game opens it ("tolvara: sound started at T ms"
# on stderr, on the monotonic clock the script stamps its keys by); the file
# is read by sound_capture.py.
#
#   - standing still: no step; walking forward 2 s: a step every 5 units (4
#     to 6 onsets); running back 2 s: more (8 to 12); held against the east
#     bound of the map: no step and one bump; the delay from the key to the
#     first step is printed;
#   - the outdoor bed over one whole loop at volume = 50 is half its level at
#     100; M silences it; the window hidden, nothing more is mixed (or silence);
#   - a piece placed ahead and undone after turning right sounds on the left;
#   - a bad bump.ogg (missing, empty, not Ogg, cut short, huge): the game plays
#     on, says so once on stderr, and walking into the bound is silent.
#
# The runs without the bed leave outdoors.ogg out, so that only the steps and
# the edits sound.
#
# Usage: sound_e2e.sh PATH/TO/tolvara PATH/TO/Data
# Prints PASS, FAIL or SKIP per case and ends with "N passed, N failed".
set -u

HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh
. "$HERE/lib.sh"
e2e_game_and_data "$@"
CAPTURE="$HERE/sound_capture.py"

# X keycodes (evdev) of the keys by place.
KEY_W=25
KEY_S=39
KEY_D=40
KEY_M=58
KEY_SHIFT=50

# Milliseconds on the monotonic clock, the game's.
now_ms() { python3 -c 'import time; print(f"{time.monotonic() * 1000:.1f}")'; }

# sound_run NAME SETTINGS [no-bed [DAMAGE]]: a run whose sound goes to
# $RUN/capture.wav, with a settings file holding SETTINGS (play = true is
# added), without the bed, with bump.ogg damaged (damage_bump); waits for the
# window and for the sound to start; sets GAME and SOUND_START (ms).
sound_run() {
    new_run "$1"
    [ "${3:-}" = no-bed ] && rm -f "$RUN/Data/sounds/outdoors.ogg"
    [ -n "${4:-}" ] && damage_bump "$4"
    mkdir -p "$RUN/config/tolvara"
    printf 'play = true\n%b' "$2" >"$RUN/config/tolvara/tolvara.conf"
    printf '[general]\ndrivers = wave\nchannels = stereo\nstereo-encoding = panpot\n[wave]\nfile = %s\n' \
        "$RUN/capture.wav" >"$RUN/alsoft.conf"
    ALSOFT_CONF="$RUN/alsoft.conf" TOLVARA_REPORT_FRAMES=1 HOME="$RUN" \
        XDG_CONFIG_HOME="$RUN/config" start_game
    GAME=$(wait_for_window "^$GAME_NAME_PREFIX") || return 1
    local _
    SOUND_START=""
    for _ in $(seq 1 50); do
        SOUND_START=$(sed -n 's/^tolvara: sound started at \([0-9.]*\) ms$/\1/p' "$RUN/stderr")
        [ -n "$SOUND_START" ] && break
        sleep 0.1
    done
    [ -n "$SOUND_START" ] || return 1
    sleep 0.5
}

# end_run: Escape, and the capture is whole once the game has closed the device.
end_run() {
    xdotool key Escape
    wait_for_exit
    [ "$STATUS" = 0 ] || add_problem "exit status $STATUS"
}

# hold KEYCODE... SECONDS: holds the keys, sets HELD_FROM and HELD_TO (ms).
hold() {
    local seconds=${*: -1} keys=("${@:1:$#-1}")
    HELD_FROM=$(now_ms)
    xdotool keydown "${keys[@]}"
    sleep "$seconds"
    xdotool keyup "${keys[@]}"
    HELD_TO=$(now_ms)
    sleep 0.4
}

onsets() { python3 "$CAPTURE" "$RUN/capture.wav" "$SOUND_START" onsets "$1" "$2"; }
level() { python3 "$CAPTURE" "$RUN/capture.wav" "$SOUND_START" level "$1" "$2"; }
count() { onsets "$1" "$2" | wc -l; }
within() { awk -v v="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(v >= lo && v <= hi) }'; }

# ---- Cases --------------------------------------------------------------------

case_steps_follow_the_walk() {
    local name="steps: none standing, about 5 walking 2 s, more running, none and one bump against the bound"
    local problem="" figures=""
    if ! sound_run steps "" no-bed; then
        fail "$name" "no game window or no sound"
        stop_game
        return
    fi
    local still_from still_to walk_from walk_to run_from run_to wall_from wall_to
    still_from=$(now_ms)
    sleep 2
    still_to=$(now_ms)
    hold "$KEY_W" 2
    walk_from=$HELD_FROM walk_to=$HELD_TO
    hold "$KEY_SHIFT" "$KEY_S" 2
    run_from=$HELD_FROM run_to=$HELD_TO
    hold "$KEY_D" 1.5 # to the east bound
    sleep 0.5
    hold "$KEY_D" 2
    wall_from=$HELD_FROM wall_to=$HELD_TO
    end_run
    grep -c "outdoors.ogg" "$RUN/stderr" | grep -qx 1 || add_problem "the missing bed is not said once"
    local still walk run wall first
    still=$(count "$still_from" "$still_to")
    walk=$(count "$walk_from" "$((${walk_to%.*} + 200))")
    run=$(count "$run_from" "$((${run_to%.*} + 200))")
    wall=$(count "$wall_from" "$((${wall_to%.*} + 200))")
    first=$(onsets "$walk_from" "$walk_to" | head -n 1)
    [ "$still" = 0 ] || add_problem "$still onsets standing still"
    within "$walk" 4 6 || add_problem "$walk onsets walking 2 s"
    within "$run" 8 12 || add_problem "$run onsets running 2 s"
    [ "$run" -gt "$walk" ] || add_problem "running made no more steps than walking"
    [ "$wall" = 1 ] || add_problem "$wall onsets held against the bound (one bump): at $(onsets "$wall_from" "$((${wall_to%.*} + 200))" | awk -v f="$wall_from" '{ printf " %.0f", $1 - f }') ms"
    [ -n "$first" ] && figures=", key to first step $(awk -v a="$first" -v b="$walk_from" 'BEGIN { printf "%.0f", a - b }') ms"
    verdict "$name" "$name: $still, $walk, $run, $wall$figures"
}

# The bed's level over one whole loop (6 s) from a second after the sound
# started; sets STILL_CORES, the game's processor time meanwhile.
bed_level() {
    local from=$((${SOUND_START%.*} + 1000))
    sleep 1
    STILL_CORES=$(cores_over 6)
    level "$from" "$((from + 6000))" | awk '{ printf "%.5f", ($1 + $2) / 2 }'
}

case_volume_and_mute() {
    local name="volume = 50 halves the bed's level; M silences it; hidden, nothing is mixed"
    local problem="" full half muted mute_from hidden hidden_seconds hidden_level
    if ! sound_run full "volume = 100\n"; then
        fail "$name" "no game window or no sound"
        stop_game
        return
    fi
    full=$(bed_level)
    xdotool key "$KEY_M"
    sleep 0.3
    mute_from=$(now_ms)
    sleep 1.5
    muted=$(level "$mute_from" "$((${mute_from%.*} + 1500))" | awk '{ printf "%.5f", ($1 + $2) / 2 }')
    end_run
    if sound_run half "volume = 50\n"; then
        bed_level >"$RUN/level"
        half=$(cat "$RUN/level")
        # Hidden (unmapped: Xvfb has no window manager to minimise it), the
        # device holds: the capture stops growing, or grows by silence.
        xdotool windowunmap "$GAME"
        sleep 0.5
        local size_from
        size_from=$(stat -c %s "$RUN/capture.wav")
        HIDDEN_CORES=$(cores_over 4)
        hidden=$(python3 "$CAPTURE" "$RUN/capture.wav" - written "$size_from" \
            "$(stat -c %s "$RUN/capture.wav")")
        xdotool windowmap "$GAME"
        sleep 0.5
        xdotool windowfocus "$GAME" 2>/dev/null
        end_run
    else
        add_problem "no second game"
        stop_game
    fi
    awk -v f="$full" 'BEGIN { exit !(f > 0.005) }' || add_problem "the bed at 100 is only $full"
    awk -v f="$full" -v h="${half:-0}" 'BEGIN { exit !(h > 0.4 * f && h < 0.6 * f) }' ||
        add_problem "at 50 the level is ${half:-none} of $full"
    awk -v f="$full" -v m="$muted" 'BEGIN { exit !(m < 0.02 * f) }' ||
        add_problem "muted the level is $muted of $full"
    read -r hidden_seconds hidden_level <<<"${hidden:-9 9}"
    awk -v s="$hidden_seconds" -v l="$hidden_level" -v f="${half:-0}" \
        'BEGIN { exit !(s < 0.5 || l < 0.02 * f) }' ||
        add_problem "hidden 4 s, $hidden_seconds s of sound at $hidden_level were mixed"
    verdict "$name" "$name: $full at 100, ${half:-} at 50, $muted muted, hidden 4 s: ${hidden:-?} (s, level)"
    echo "FIGURE cores standing still with the bed playing: ${STILL_CORES:-?}; hidden: ${HIDDEN_CORES:-?}"
}

case_an_edit_sounds_from_its_cell() {
    local name="a piece placed ahead sounds in both ears; undone after turning right, on the left"
    local problem="" place_from undo_from ahead left _
    if ! sound_run edit "" no-bed; then
        fail "$name" "no game window or no sound"
        stop_game
        return
    fi
    xdotool key F2
    for _ in $(seq 1 14); do xdotool mousemove_relative 0 10; done
    sleep 0.5
    place_from=$(now_ms)
    xdotool click 1
    sleep 0.6
    for _ in $(seq 1 90); do xdotool mousemove_relative 10 0; done # 90 degrees right
    sleep 0.5
    undo_from=$(now_ms)
    xdotool key ctrl+z
    sleep 0.6
    end_run
    ahead=$(level "$place_from" "$((${place_from%.*} + 500))")
    left=$(level "$undo_from" "$((${undo_from%.*} + 500))")
    read -r l r <<<"$ahead"
    awk -v l="$l" -v r="$r" 'BEGIN { exit !(l > 0.002 && l < 1.5 * r && r < 1.5 * l) }' ||
        add_problem "placed ahead: left $l, right $r"
    read -r l r <<<"$left"
    awk -v l="$l" -v r="$r" 'BEGIN { exit !(l > 0.002 && l > 2 * r) }' ||
        add_problem "undone on the left: left $l, right $r"
    verdict "$name" "$name: ahead (L R) $ahead, undone $left"
}

# damage_bump KIND: $RUN/Data/sounds/bump.ogg in the state KIND.
damage_bump() {
    local file="$RUN/Data/sounds/bump.ogg"
    case "$1" in
    missing) rm -f "$file" ;;
    empty) : >"$file" ;;
    not-ogg) printf 'RIFF\044\0\0\0WAVEfmt ' >"$file" ;;
    cut-short) head -c "$(($(stat -c %s "$file") / 2))" "$file" >"$file.half" && mv "$file.half" "$file" ;;
    huge) head -c $((5 * 1024 * 1024)) /dev/urandom >"$file" ;;
    esac
}

case_bad_sound_files() {
    local kind
    for kind in missing empty not-ogg cut-short huge; do
        local name="a bump.ogg $kind: the game plays on, says so once, and the bump is silent"
        local problem="" said heard
        if ! sound_run "bad-$kind" "" no-bed "$kind"; then
            fail "$name" "no game window or no sound"
            stop_game
            continue
        fi
        hold "$KEY_D" 1.5 # to the east bound
        sleep 0.5
        hold "$KEY_D" 1.5
        alive "$GAME_PID" || add_problem "the game ended"
        end_run
        said=$(grep -c "^tolvara: sound Data/sounds/bump.ogg: " "$RUN/stderr")
        [ "$said" = 1 ] || add_problem "said $said times"
        heard=$(count "$HELD_FROM" "$((${HELD_TO%.*} + 200))")
        [ "$heard" = 0 ] || add_problem "$heard onsets against the bound with no bump"
        verdict "$name" "$name: $(grep "bump.ogg" "$RUN/stderr" | head -n 1)"
    done
}

if ! command -v python3 >/dev/null; then
    skip "the sound's capture" "no python3 to read it"
    e2e_finish
fi
RUN="$WORK"
e2e_start_x
case_steps_follow_the_walk
[ -n "${SOUND_E2E_ONLY_STEPS:-}" ] && e2e_finish
case_volume_and_mute
case_an_edit_sounds_from_its_cell
case_bad_sound_files
xdotool keyup "$KEY_W" "$KEY_S" "$KEY_D" "$KEY_SHIFT" 2>/dev/null
release_keys
e2e_finish

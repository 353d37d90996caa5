#!/usr/bin/env bash
# Makes the two alarm sounds in assets/ (committed; run again only to change them). Needs sox with its MP3
# format (Debian: sox libsox-fmt-mp3). max.mp3: three rising beeps for a high alarm; min.mp3: two falling tones
# for a low alarm. Both under a second, mono, 44.1 kHz, 128 kbit/s.
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/assets"
sox -n -r 44100 -c 1 -C 128 "$out/max.mp3" \
  synth 0.18 sine 1320 fade 0.01 0.18 0.03 : synth 0.06 sine 0 : \
  synth 0.18 sine 1760 fade 0.01 0.18 0.03 : synth 0.06 sine 0 : \
  synth 0.3 sine 1320 fade 0.01 0.3 0.08 gain -4
sox -n -r 44100 -c 1 -C 128 "$out/min.mp3" \
  synth 0.3 sine 660 fade 0.01 0.3 0.05 : synth 0.08 sine 0 : \
  synth 0.45 sine 440 fade 0.01 0.45 0.12 gain -4

; Corvale demo cartridge for the Sega Master System.
;
; A 32 KB image in the power-on map (no paging needed). It shows a title in large and small
; letters, two rainbow bars whose colours cycle, a background in two bands that scroll at
; different speeds below a line-interrupt split, a border colour that changes at each split,
; bouncing balls, a pad-driven ship with a trail of dots that follows it, and plays a short
; tune on PSG tone channel 0.
; demo/README.md describes every visible and audible detail; keep the two in step.
;
; Build with demo/build.sh (Debian's z80asm), which also fixes the header checksum.

VDP_DATA:       equ 0xBE
VDP_CTRL:       equ 0xBF
PSG_PORT:       equ 0x7F
PAD_A:          equ 0xDC

; ---------------------------------------------------------------------------------------
; RAM (0xC000-0xDFEF; the stack grows down from 0xDFF0)
; ---------------------------------------------------------------------------------------
frame_count:    equ 0xC000      ; word: frames run (not counted while paused)
vblank_flag:    equ 0xC002      ; set by the frame interrupt, cleared by the main loop
paused:         equ 0xC003      ; toggled by the pause button (NMI)
was_paused:     equ 0xC004      ; the main loop's copy, to notice a change
pad_state:      equ 0xC005      ; last byte read from port 0xDC (0 bit = pressed)
player_x:       equ 0xC006      ; ship: sprite X of its upper left quarter
player_y:       equ 0xC007      ; ship: sprite Y byte of its upper left quarter
cyc_phase:      equ 0xC008      ; colour cycle step, 0-5
cyc_timer:      equ 0xC009      ; frames left until the next step
tune_index:     equ 0xC00A      ; next entry of the tune table
tune_timer:     equ 0xC00B      ; frames left of the note playing
zone_ptr:       equ 0xC00C      ; word: next scroll value for the line interrupt
tc1:            equ 0xC00E      ; tile writer: colour of the first mask
tc2:            equ 0xC00F      ; tile writer: colour of the second mask
zone_hs:        equ 0xC010      ; 8 bytes: scroll values of the bands below the split
cyc_buf:        equ 0xC018      ; 6 bytes: colours 8-13 for the next frame
sat_y_buf:      equ 0xC020      ; 16 bytes: sprite Y bytes, ended by 0xD0
sat_xn_buf:     equ 0xC030      ; 30 bytes: sprite X and tile pairs
balls:          equ 0xC050      ; 8 x (x, y, dx, dy)
history:        equ 0xC070      ; 32 x (x, y): ship positions by frame number
tile_buf:       equ 0xC0B0      ; 8 bytes: one scaled glyph quarter
tune_div:       equ 0xC0B8      ; word: divider of the note playing, 0 during the rest
tmp_count:      equ 0xC0BA
border_ptr:     equ 0xC0BC      ; word: next border colour for the line interrupt

SPRITE_COUNT:   equ 15          ; 4 ship quarters, 3 trail dots, 8 balls

; Tile numbers
T_BLANK:        equ 0
T_FONT:         equ 1           ; 1-12: small glyphs, colour 2
T_BIG:          equ 16          ; 16-63: large glyphs, four tiles each, colour 1
T_BAR:          equ 64          ; 64-69: solid colours 8-13
T_CHECK:        equ 70          ; 70, 71: solid colours 3 and 4
T_STRIPE:       equ 72          ; diagonal stripes, colours 5 and 6

; ---------------------------------------------------------------------------------------
; Reset, interrupt and NMI entry points
; ---------------------------------------------------------------------------------------
        org 0x0000
        di
        im 1
        ld sp,0xDFF0
        jp init

        ds 0x38 - $, 0xFF

; Maskable interrupt (IM 1). Status bit 7 tells the frame interrupt from a line interrupt.
; A line interrupt writes the next band's horizontal scroll and border colour (colour 16) at
; once, both within the scan line after the interrupt's, so they take effect from the
; following picture line: a raster split of the border and the blanked left column.
irq:
        push af
        in a,(VDP_CTRL)
        rlca
        jr c,frame_irq
        push hl
        ld hl,(zone_ptr)
        ld a,(hl)
        out (VDP_CTRL),a
        ld a,0x88
        out (VDP_CTRL),a
        inc hl
        ld (zone_ptr),hl
        ld hl,(border_ptr)
        ld a,0x10
        out (VDP_CTRL),a
        ld a,0xC0
        out (VDP_CTRL),a
        ld a,(hl)
        out (VDP_DATA),a
        inc hl
        ld (border_ptr),hl
        pop hl
        pop af
        ei
        reti

        ds 0x66 - $, 0xFF

; Pause button: toggle the pause flag; the main loop does the rest.
nmi:
        push af
        ld a,(paused)
        xor 1
        ld (paused),a
        pop af
        retn

; Frame interrupt: the title band is unscrolled, then the sprite table and the cycled colours
; computed during the last frame go to the VDP. All VDP access happens in the interrupt
; handlers (and in the set-up before interrupts are enabled), so no control-port pair is
; ever split.
frame_irq:
        xor a
        out (VDP_CTRL),a
        ld a,0x88
        out (VDP_CTRL),a
        ld a,0x10
        out (VDP_CTRL),a
        ld a,0xC0
        out (VDP_CTRL),a
        ld a,(band_border)
        out (VDP_DATA),a
        push bc
        push de
        push hl
        ld hl,zone_hs
        ld (zone_ptr),hl
        ld hl,band_border + 1
        ld (border_ptr),hl
        call upload_sat
        call upload_cycle
        ld a,1
        ld (vblank_flag),a
        pop hl
        pop de
        pop bc
        pop af
        ei
        reti

; ---------------------------------------------------------------------------------------
; Set-up
; ---------------------------------------------------------------------------------------
init:
        ; paging registers as at power-on: pages 0, 1, 2 in the three frames, no cartridge RAM
        xor a
        ld (0xFFFC),a
        ld (0xFFFD),a
        inc a
        ld (0xFFFE),a
        inc a
        ld (0xFFFF),a

        ; clear the work RAM below the stack
        ld hl,0xC000
        ld de,0xC001
        ld bc,0x1FEF
        ld (hl),0
        ldir

        ; PSG: all four channels silent
        ld hl,psg_quiet
        ld bc,(4 << 8) | PSG_PORT
        otir

        ; VDP registers (display off while VRAM is filled)
        in a,(VDP_CTRL)
        ld hl,vdp_init
        ld bc,(22 << 8) | VDP_CTRL
        otir

        ; clear all 16 KB of VRAM
        ld hl,0x0000
        call set_vram_write
        ld bc,0x4000
clear_vram:
        xor a
        out (VDP_DATA),a
        dec bc
        ld a,b
        or c
        jr nz,clear_vram

        ; colour RAM
        xor a
        out (VDP_CTRL),a
        ld a,0xC0
        out (VDP_CTRL),a
        ld hl,palette
        ld bc,(32 << 8) | VDP_DATA
        otir

        call load_tiles
        call load_sprite_tiles
        call draw_screen

        ; objects
        ld a,120
        ld (player_x),a
        ld a,150
        ld (player_y),a
        ld a,0xFF
        ld (pad_state),a
        ld hl,history
        ld b,32
init_history:
        ld (hl),120
        inc hl
        ld (hl),150
        inc hl
        djnz init_history
        ld hl,ball_init
        ld de,balls
        ld bc,32
        ldir
        ld a,8
        ld (cyc_timer),a
        call build_cycle
        call build_zones
        call build_sat
        call upload_sat
        call upload_cycle
        ld hl,zone_hs
        ld (zone_ptr),hl

        ; line interrupts after picture lines 71 and 143, then display and frame interrupt on
        ld a,71
        out (VDP_CTRL),a
        ld a,0x8A
        out (VDP_CTRL),a
        ld a,0xE0
        out (VDP_CTRL),a
        ld a,0x81
        out (VDP_CTRL),a
        ei

; ---------------------------------------------------------------------------------------
; Main loop: one update per frame interrupt
; ---------------------------------------------------------------------------------------
main_loop:
        halt
        ld a,(vblank_flag)
        or a
        jr z,main_loop
        xor a
        ld (vblank_flag),a

        ld a,(paused)
        ld hl,was_paused
        cp (hl)
        jr z,pause_same
        ld (hl),a
        or a
        jr z,pause_resume
        ld a,0x9F               ; paused: tone 0 silent
        out (PSG_PORT),a
        jr main_loop
pause_resume:
        ld de,(tune_div)        ; resumed: the interrupted note again
        call play_div
pause_same:
        ld a,(paused)
        or a
        jr nz,main_loop
        call update
        jr main_loop

update:
        ld hl,(frame_count)
        inc hl
        ld (frame_count),hl
        call build_zones
        call move_player
        call record_history
        call move_balls
        call step_cycle
        call tune_tick
        jp build_sat

; Band scrolls: the upper band moves left one pixel a frame, the lower band two.
build_zones:
        ld a,(frame_count)
        neg
        ld (zone_hs),a
        ld a,(frame_count)
        add a,a
        neg
        ld hl,zone_hs + 1
        ld b,7
build_zones_loop:
        ld (hl),a
        inc hl
        djnz build_zones_loop
        ret

; Pad 1: up, down, left, right move the ship two pixels a frame within its limits.
move_player:
        in a,(PAD_A)
        ld (pad_state),a
        ld c,a
        ld hl,player_y
        bit 0,c
        jr nz,mp_down
        ld a,(hl)
        cp 2
        jr c,mp_down
        sub 2
        ld (hl),a
mp_down:
        bit 1,c
        jr nz,mp_left
        ld a,(hl)
        cp 174
        jr nc,mp_left
        add a,2
        ld (hl),a
mp_left:
        ld hl,player_x
        bit 2,c
        jr nz,mp_right
        ld a,(hl)
        cp 10
        jr c,mp_right
        sub 2
        ld (hl),a
mp_right:
        bit 3,c
        ret nz
        ld a,(hl)
        cp 232
        ret nc
        add a,2
        ld (hl),a
        ret

; history[frame_count mod 32] = ship position
record_history:
        ld a,(frame_count)
        and 31
        add a,a
        ld e,a
        ld d,0
        ld hl,history
        add hl,de
        ld a,(player_x)
        ld (hl),a
        inc hl
        ld a,(player_y)
        ld (hl),a
        ret

; Each ball moves by (dx, dy) and turns back at the edges of its box.
move_balls:
        ld ix,balls
        ld b,8
mb_loop:
        ld a,(ix+0)
        add a,(ix+2)
        cp 8
        jr c,mb_xflip
        cp 241
        jr nc,mb_xflip
        ld (ix+0),a
        jr mb_y
mb_xflip:
        ld a,(ix+2)
        neg
        ld (ix+2),a
mb_y:
        ld a,(ix+1)
        add a,(ix+3)
        cp 64
        jr c,mb_yflip
        cp 183
        jr nc,mb_yflip
        ld (ix+1),a
        jr mb_next
mb_yflip:
        ld a,(ix+3)
        neg
        ld (ix+3),a
mb_next:
        ld de,4
        add ix,de
        djnz mb_loop
        ret

; Every 8 frames the rainbow moves one step.
step_cycle:
        ld hl,cyc_timer
        dec (hl)
        ret nz
        ld (hl),8
        ld a,(cyc_phase)
        inc a
        cp 6
        jr c,step_cycle_ok
        xor a
step_cycle_ok:
        ld (cyc_phase),a
        ; fall through

; cyc_buf[i] = rainbow[(i + cyc_phase) mod 6]
build_cycle:
        ld a,(cyc_phase)
        ld c,a
        ld hl,cyc_buf
        ld b,6
build_cycle_loop:
        push hl
        ld hl,rainbow
        ld e,c
        ld d,0
        add hl,de
        ld a,(hl)
        pop hl
        ld (hl),a
        inc hl
        inc c
        ld a,c
        cp 6
        jr c,build_cycle_next
        ld c,0
build_cycle_next:
        djnz build_cycle_loop
        ret

; ---------------------------------------------------------------------------------------
; Tune on tone channel 0
; ---------------------------------------------------------------------------------------
tune_tick:
        ld a,(tune_timer)
        or a
        call z,tune_next
        ld hl,tune_timer
        dec (hl)
        ret

tune_next:
        ld a,(tune_index)
        ld e,a
        add a,a
        add a,e
        ld e,a
        ld d,0
        ld hl,tune
        add hl,de
        ld e,(hl)
        inc hl
        ld d,(hl)
        inc hl
        ld a,(hl)
        or a
        jr nz,tune_play
        xor a                   ; end of the table: from the top
        ld (tune_index),a
        jr tune_next
tune_play:
        ld (tune_timer),a
        ld hl,tune_index
        inc (hl)
        ld (tune_div),de
        ; fall through

; DE = tone divider (0 = rest): channel 0 at that pitch and full volume, or silent.
play_div:
        ld a,d
        or e
        jr z,play_rest
        ld a,e
        and 0x0F
        or 0x80
        out (PSG_PORT),a        ; latch: channel 0 tone, low four bits
        ld a,e
        rrca
        rrca
        rrca
        rrca
        and 0x0F
        ld b,a
        ld a,d
        rlca
        rlca
        rlca
        rlca
        and 0x30
        or b
        out (PSG_PORT),a        ; data: high six bits
        ld a,0x90
        out (PSG_PORT),a        ; volume 0 (loudest)
        ret
play_rest:
        ld a,0x9F
        out (PSG_PORT),a        ; volume 15 (off)
        ret

; ---------------------------------------------------------------------------------------
; Sprite table
; ---------------------------------------------------------------------------------------
; Sprites 0-3: ship (tiles 0-3, or 4-7 while button 1 is held); 4-6: trail dots at the
; ship's centre 8, 16 and 24 frames ago; 7-14: balls; sprite 15's Y byte 0xD0 ends the list.
build_sat:
        ld hl,sat_y_buf
        ld de,sat_xn_buf
        ld a,(pad_state)
        cpl
        and 0x10
        rrca
        rrca
        ld c,a
        ld a,(player_x)
        ld b,a
        ld a,(player_y)
        call put_sprite
        inc c
        ld a,(player_x)
        add a,8
        ld b,a
        ld a,(player_y)
        call put_sprite
        inc c
        ld a,(player_x)
        ld b,a
        ld a,(player_y)
        add a,8
        call put_sprite
        inc c
        ld a,(player_x)
        add a,8
        ld b,a
        ld a,(player_y)
        add a,8
        call put_sprite

        ld c,8
        ld a,(frame_count)
        sub 8
        call trail_sprite
        ld a,(frame_count)
        sub 16
        call trail_sprite
        ld a,(frame_count)
        sub 24
        call trail_sprite

        ld ix,balls
        ld c,9
        ld a,8
        ld (tmp_count),a
bs_loop:
        ld b,(ix+0)
        ld a,(ix+1)
        call put_sprite
        inc c
        ld a,c
        cp 13
        jr c,bs_tile
        ld c,9
bs_tile:
        push de
        ld de,4
        add ix,de
        pop de
        ld a,(tmp_count)
        dec a
        ld (tmp_count),a
        jr nz,bs_loop
        ld (hl),0xD0
        ret

; A = frame number whose ship position the dot shows; C = tile.
trail_sprite:
        and 31
        add a,a
        push hl
        push de
        ld e,a
        ld d,0
        ld hl,history
        add hl,de
        ld a,(hl)
        add a,4
        ld b,a
        inc hl
        ld a,(hl)
        add a,4
        pop de
        pop hl
        ; fall through

; A = Y byte, B = X, C = tile; HL -> Y buffer, DE -> X/tile buffer (both advance).
put_sprite:
        ld (hl),a
        inc hl
        ex de,hl
        ld (hl),b
        inc hl
        ld (hl),c
        inc hl
        ex de,hl
        ret

upload_sat:
        ld hl,0x3F00
        call set_vram_write
        ld hl,sat_y_buf
        ld bc,((SPRITE_COUNT + 1) << 8) | VDP_DATA
        otir
        ld hl,0x3F80
        call set_vram_write
        ld hl,sat_xn_buf
        ld b,SPRITE_COUNT * 2
        otir
        ret

upload_cycle:
        ld a,8
        out (VDP_CTRL),a
        ld a,0xC0
        out (VDP_CTRL),a
        ld hl,cyc_buf
        ld bc,(6 << 8) | VDP_DATA
        otir
        ret

; ---------------------------------------------------------------------------------------
; VRAM helpers
; ---------------------------------------------------------------------------------------
; HL = VRAM address to write from.
set_vram_write:
        ld a,l
        out (VDP_CTRL),a
        ld a,h
        or 0x40
        out (VDP_CTRL),a
        ret

; D = row, E = column: set the write address of that name-table entry.
set_name_addr:
        ld l,d
        ld h,0
        add hl,hl
        add hl,hl
        add hl,hl
        add hl,hl
        add hl,hl
        ld a,e
        add a,l
        ld l,a
        add hl,hl
        ld a,h
        or 0x38
        ld h,a
        jr set_vram_write

; A = tile (0-255): one name-table entry, background palette, no flags.
put_name:
        out (VDP_DATA),a
        xor a
        out (VDP_DATA),a
        ret

; One tile at the current VRAM address from two 8-byte masks: HL's set bits in colour (tc1),
; DE's in colour (tc2). HL and DE advance by 8.
write_tile2:
        ld b,8
wt_row:
        push bc
        ld a,(tc1)
        ld b,a
        ld a,(tc2)
        ld c,a
        call wt_plane
        call wt_plane
        call wt_plane
        call wt_plane
        pop bc
        inc hl
        inc de
        djnz wt_row
        ret
wt_plane:
        xor a
        srl b
        jr nc,wt_plane_2
        or (hl)
wt_plane_2:
        srl c
        jr nc,wt_plane_out
        ex de,hl
        or (hl)
        ex de,hl
wt_plane_out:
        out (VDP_DATA),a
        ret

; ---------------------------------------------------------------------------------------
; Background tiles
; ---------------------------------------------------------------------------------------
load_tiles:
        ; small glyphs, colour 2
        ld hl,T_FONT * 32
        call set_vram_write
        ld a,2
        ld (tc1),a
        xor a
        ld (tc2),a
        ld hl,font
        ld b,12
lt_font:
        push bc
        ld de,zeros
        call write_tile2
        pop bc
        djnz lt_font

        ; large glyphs, colour 1: each glyph pixel becomes 2 x 2
        ld hl,T_BIG * 32
        call set_vram_write
        ld a,1
        ld (tc1),a
        ld ix,font
        ld b,12
lt_big:
        push bc
        ld c,0
lt_big_quarter:
        call make_big_quarter
        push bc
        ld hl,tile_buf
        ld de,zeros
        call write_tile2
        pop bc
        inc c
        ld a,c
        cp 4
        jr nz,lt_big_quarter
        ld de,8
        add ix,de
        pop bc
        djnz lt_big

        ; solid colours 8-13 for the rainbow bars
        ld hl,T_BAR * 32
        call set_vram_write
        ld a,8
lt_bar:
        ld (tc1),a
        ld hl,ones
        ld de,zeros
        call write_tile2
        ld a,(tc1)
        inc a
        cp 14
        jr nz,lt_bar

        ; solid colours 3 and 4 (tiles 70, 71 follow at once)
        ld a,3
        ld (tc1),a
        ld hl,ones
        ld de,zeros
        call write_tile2
        ld a,4
        ld (tc1),a
        ld hl,ones
        ld de,zeros
        call write_tile2

        ; diagonal stripes in colours 5 and 6 (tile 72)
        ld a,5
        ld (tc1),a
        ld a,6
        ld (tc2),a
        ld hl,stripe_a
        ld de,stripe_b
        jp write_tile2

; IX -> glyph, C = quarter (bit 0: right half, bit 1: lower half): tile_buf gets that quarter
; of the glyph doubled in both directions.
make_big_quarter:
        push ix
        bit 1,c
        jr z,mbq_top
        ld de,4
        add ix,de
mbq_top:
        ld hl,tile_buf
        ld b,4
mbq_row:
        ld a,(ix+0)
        bit 0,c
        jr nz,mbq_half
        rrca
        rrca
        rrca
        rrca
mbq_half:
        and 0x0F
        push hl
        ld e,a
        ld d,0
        ld hl,double_bits
        add hl,de
        ld a,(hl)
        pop hl
        ld (hl),a
        inc hl
        ld (hl),a
        inc hl
        inc ix
        djnz mbq_row
        pop ix
        ret

; ---------------------------------------------------------------------------------------
; Sprite tiles (pattern area 0x2000, sprite tiles 0-12)
; ---------------------------------------------------------------------------------------
load_sprite_tiles:
        ld hl,0x2000
        call set_vram_write
        ld a,1
        ld (tc1),a
        ld a,2                  ; ship, red inside
        call ship_tiles
        ld a,4                  ; ship, green inside (button 1)
        call ship_tiles
        xor a                   ; trail dot
        ld (tc2),a
        ld hl,ring
        ld de,zeros
        call write_tile2
        ld a,6                  ; balls: cyan, magenta, yellow, orange
        call ball_tile
        ld a,8
        call ball_tile
        ld a,10
        call ball_tile
        ld a,14
        ; fall through
ball_tile:
        ld (tc2),a
        ld hl,ball_shine
        ld de,ball_body
        jp write_tile2

ship_tiles:
        ld (tc2),a
        ld hl,ship_outline
        ld de,ship_fill
        ld b,4
ship_tiles_loop:
        push bc
        call write_tile2
        pop bc
        djnz ship_tiles_loop
        ret

; ---------------------------------------------------------------------------------------
; Name table
; ---------------------------------------------------------------------------------------
draw_screen:
        ld d,0
        call rainbow_row
        ld d,7
        call rainbow_row

        ld d,2
        ld e,9
        call set_name_addr
        ld hl,title_text
        ld c,0
        call big_text_row
        ld d,3
        ld e,9
        call set_name_addr
        ld hl,title_text
        ld c,2
        call big_text_row

        ld d,5
        ld e,9
        call set_name_addr
        ld hl,sub_text
ds_small:
        ld a,(hl)
        or a
        jr z,ds_check
        call glyph_of
        call put_name
        inc hl
        jr ds_small

ds_check:
        ; rows 8-16: checkerboard of tiles 70 and 71 (row 8 above the first split)
        ld d,8
ds_check_row:
        ld e,0
        call set_name_addr
        ld b,32
        ld c,d
ds_check_col:
        ld a,c
        and 1
        add a,T_CHECK
        call put_name
        inc c
        djnz ds_check_col
        inc d
        ld a,d
        cp 17
        jr nz,ds_check_row

        ; rows 17-23: stripes (row 17 above the second split)
        ld d,17
        ld e,0
        call set_name_addr
        ld bc,7 * 32
ds_stripe:
        ld a,T_STRIPE
        call put_name
        dec bc
        ld a,b
        or c
        jr nz,ds_stripe
        ret

; D = row: 32 entries of tiles 64 + (column mod 6).
rainbow_row:
        ld e,0
        call set_name_addr
        ld b,32
        ld c,0
rainbow_col:
        ld a,c
        add a,T_BAR
        call put_name
        inc c
        ld a,c
        cp 6
        jr c,rainbow_next
        ld c,0
rainbow_next:
        djnz rainbow_col
        ret

; HL -> text ending in 0, C = 0 for the upper tiles of the large glyphs, 2 for the lower.
big_text_row:
        ld a,(hl)
        or a
        ret z
        call glyph_of
        or a
        jr z,btr_blank
        dec a
        add a,a
        add a,a
        add a,T_BIG
        add a,c
        ld b,a
        call put_name
        ld a,b
        inc a
        call put_name
        inc hl
        jr big_text_row
btr_blank:
        call put_name
        xor a
        call put_name
        inc hl
        jr big_text_row

; A = character: A = its glyph number 1-12, or 0 (blank) for anything not drawn.
glyph_of:
        sub 'A'
        jr c,glyph_none
        cp 26
        jr nc,glyph_none
        push hl
        ld hl,letter_map
        ld e,a
        ld d,0
        add hl,de
        ld a,(hl)
        pop hl
        ret
glyph_none:
        xor a
        ret

; ---------------------------------------------------------------------------------------
; Data
; ---------------------------------------------------------------------------------------
psg_quiet:
        db 0x9F, 0xBF, 0xDF, 0xFF

vdp_init:
        db 0x36, 0x80           ; mode 4, line interrupts on, left column blank
        db 0x80, 0x81           ; display off for now, 8x8 sprites
        db 0xFF, 0x82           ; name table 0x3800
        db 0xFF, 0x83
        db 0xFF, 0x84
        db 0xFF, 0x85           ; sprite table 0x3F00
        db 0xFF, 0x86           ; sprite patterns from 0x2000 (bit 2)
        db 0x00, 0x87           ; border: colour 16
        db 0x00, 0x88           ; horizontal scroll 0
        db 0x00, 0x89           ; vertical scroll 0
        db 0xFF, 0x8A           ; no line interrupt yet

; Colour 16, the border, for each band: the title band's, written in the frame interrupt, then
; one for each line interrupt (the third falls below the picture).
band_border:
        db 0x00                 ; lines 0-71: black
        db 0x20                 ; lines 72-143: dark blue
        db 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02  ; lines 144-191 and below: dark red

; Colours are 00BBGGRR.
palette:
        db 0x10                 ; 0 dark blue: backdrop of the title band
        db 0x0F                 ; 1 yellow: large title
        db 0x3F                 ; 2 white: small title
        db 0x04                 ; 3 dark green \ checkerboard band
        db 0x08                 ; 4 green      /
        db 0x15                 ; 5 dark grey  \ stripe band
        db 0x2A                 ; 6 light grey /
        db 0x00                 ; 7
rainbow:
        db 0x03, 0x0F, 0x0C, 0x3C, 0x30, 0x33  ; 8-13 red, yellow, green, cyan, blue, magenta
        db 0x00, 0x00           ; 14, 15
        db 0x00                 ; 16 black: border and left column
        db 0x3F                 ; 17 white: outlines, shine, trail dots
        db 0x03                 ; 18 red: ship
        db 0x00
        db 0x0C                 ; 20 green: ship while button 1 is held
        db 0x00
        db 0x3C                 ; 22 cyan ball
        db 0x00
        db 0x33                 ; 24 magenta ball
        db 0x00
        db 0x0F                 ; 26 yellow ball
        db 0x00
        db 0x30                 ; 28 blue (unused)
        db 0x00
        db 0x0B                 ; 30 orange ball
        db 0x00

; Glyph number of each letter A-Z (0: not drawn).
letter_map:
        db 1, 0, 2, 3, 4, 0, 5, 0, 6, 0, 0, 7, 8     ; A-M
        db 0, 9, 0, 0, 10, 0, 11, 0, 12, 0, 0, 0, 0  ; N-Z

; Glyphs 1-12, eight rows each, bit 7 on the left.
font:
        db %00111000            ; A
        db %01101100
        db %11000110
        db %11000110
        db %11111110
        db %11000110
        db %11000110
        db %00000000
        db %00111100            ; C
        db %01100110
        db %11000000
        db %11000000
        db %11000000
        db %01100110
        db %00111100
        db %00000000
        db %11111000            ; D
        db %11001100
        db %11000110
        db %11000110
        db %11000110
        db %11001100
        db %11111000
        db %00000000
        db %11111110            ; E
        db %11000000
        db %11000000
        db %11111100
        db %11000000
        db %11000000
        db %11111110
        db %00000000
        db %00111100            ; G
        db %01100110
        db %11000000
        db %11001110
        db %11000110
        db %01100110
        db %00111110
        db %00000000
        db %01111100            ; I
        db %00111000
        db %00111000
        db %00111000
        db %00111000
        db %00111000
        db %01111100
        db %00000000
        db %11000000            ; L
        db %11000000
        db %11000000
        db %11000000
        db %11000000
        db %11000000
        db %11111110
        db %00000000
        db %11000110            ; M
        db %11101110
        db %11111110
        db %11010110
        db %11000110
        db %11000110
        db %11000110
        db %00000000
        db %01111100            ; O
        db %11000110
        db %11000110
        db %11000110
        db %11000110
        db %11000110
        db %01111100
        db %00000000
        db %11111100            ; R
        db %11000110
        db %11000110
        db %11111100
        db %11011000
        db %11001100
        db %11000110
        db %00000000
        db %11111110            ; T
        db %00111000
        db %00111000
        db %00111000
        db %00111000
        db %00111000
        db %00111000
        db %00000000
        db %11000110            ; V
        db %11000110
        db %11000110
        db %11000110
        db %01101100
        db %00111000
        db %00010000
        db %00000000

; A nibble with each bit doubled.
double_bits:
        db 0x00, 0x03, 0x0C, 0x0F, 0x30, 0x33, 0x3C, 0x3F
        db 0xC0, 0xC3, 0xCC, 0xCF, 0xF0, 0xF3, 0xFC, 0xFF

zeros:
        ds 8, 0x00
ones:
        ds 8, 0xFF

; Stripes running down to the left, four pixels of each colour.
stripe_a:
        db %11110000
        db %11100001
        db %11000011
        db %10000111
        db %00001111
        db %00011110
        db %00111100
        db %01111000
stripe_b:
        db %00001111
        db %00011110
        db %00111100
        db %01111000
        db %11110000
        db %11100001
        db %11000011
        db %10000111

; The ship: a 16 x 16 diamond, quarters upper left, upper right, lower left, lower right.
ship_outline:
        db %00000001, %00000010, %00000100, %00001000
        db %00010000, %00100000, %01000000, %10000000
        db %10000000, %01000000, %00100000, %00010000
        db %00001000, %00000100, %00000010, %00000001
        db %10000000, %01000000, %00100000, %00010000
        db %00001000, %00000100, %00000010, %00000001
        db %00000001, %00000010, %00000100, %00001000
        db %00010000, %00100000, %01000000, %10000000
ship_fill:
        db %00000000, %00000001, %00000011, %00000111
        db %00001111, %00011111, %00111111, %01111111
        db %00000000, %10000000, %11000000, %11100000
        db %11110000, %11111000, %11111100, %11111110
        db %01111111, %00111111, %00011111, %00001111
        db %00000111, %00000011, %00000001, %00000000
        db %11111110, %11111100, %11111000, %11110000
        db %11100000, %11000000, %10000000, %00000000

ring:
        db %00000000
        db %00111100
        db %01100110
        db %01000010
        db %01000010
        db %01100110
        db %00111100
        db %00000000

ball_shine:
        db %00000000
        db %00110000
        db %01100000
        db %01000000
        db %00000000
        db %00000000
        db %00000000
        db %00000000
ball_body:
        db %00111100
        db %01001110
        db %10011111
        db %10111111
        db %11111111
        db %11111111
        db %01111110
        db %00111100

; Balls: x, y (sprite Y byte), dx, dy
ball_init:
        db 16, 70, 1, 1
        db 48, 90, 2, 1
        db 80, 110, -1, 2
        db 112, 130, 1, -1
        db 144, 150, -2, 1
        db 176, 170, 1, -2
        db 208, 100, -1, -1
        db 232, 80, 2, 2

; The tune: tone divider (word), length in frames; a length of 0 starts again.
; Pitch = 3579545 / (32 x divider) Hz.
tune:
        dw 214
        db 16                   ; C5 522.7 Hz
        dw 170
        db 16                   ; E5 658.0 Hz
        dw 143
        db 16                   ; G5 782.2 Hz
        dw 107
        db 16                   ; C6 1045.4 Hz
        dw 127
        db 16                   ; A5 880.8 Hz
        dw 160
        db 16                   ; F5 699.1 Hz
        dw 190
        db 16                   ; D5 588.7 Hz
        dw 214
        db 16                   ; C5 522.7 Hz
        dw 0
        db 64                   ; rest
        dw 0
        db 0

title_text:
        db "CORVALE", 0
sub_text:
        db "DEMO CARTRIDGE", 0

; ---------------------------------------------------------------------------------------
; Header
; ---------------------------------------------------------------------------------------
        ds 0x7FF0 - $, 0xFF
        db "TMR SEGA"
        db 0xFF, 0xFF
        dw 0                    ; checksum of 0x0000-0x7FEF, filled in by build.sh
        db 0x00, 0x00, 0x00     ; product code 0, version 0
        db 0x4C                 ; export Master System, 32 KB checksum range

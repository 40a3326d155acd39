; The emulator's floor for scripts/measure.sh: a bare mode 13h program (a DOS .COM, nasm -f bin)
; that waits for every vertical retrace and writes the whole palette in each, the heaviest kind of
; frame the show makes; Esc ends it.
        org 100h
        mov ax, 13h
        int 10h
frame:  mov dx, 3DAh
.out:   in al, dx               ; wait for the end of a retrace in progress
        test al, 8
        jnz .out
.in:    in al, dx               ; then for the start of the next
        test al, 8
        jz .in
        mov dx, 3C8h
        xor al, al
        out dx, al
        inc dx
        mov cx, 768
        mov bl, [tick]
.dac:   mov al, cl
        add al, bl
        and al, 63
        out dx, al
        loop .dac
        inc byte [tick]
        in al, 60h              ; Esc's make code ends it
        cmp al, 1
        jne frame
        mov ax, 3
        int 10h
        ret
tick:   db 0

#!/usr/bin/env python3
# Draws the program icon data/veltamor.png (48x48): python3 data/make_icon.py data/veltamor.png
import struct, zlib, sys
W=H=48
px=[[(0,0,0,0)]*W for _ in range(H)]
def put(x,y,c):
    if 0<=x<W and 0<=y<H: px[y][x]=c
# rounded tile background
for y in range(H):
    for x in range(W):
        if 2<=x<W-2 and 2<=y<H-2 and not ((x<5 or x>=W-5) and (y<5 or y>=H-5) and (min(abs(x-4),abs(x-(W-5)))**2+min(abs(y-4),abs(y-(H-5)))**2>4)):
            sky=(40+y*2,60+y*2,170)
            px[y][x]=sky+(255,)
# sun
for y in range(H):
    for x in range(W):
        if (x-34)**2+(y-13)**2<=25: put(x,y,(250,220,80,255))
# ground: tiles 8px checker greens
for y in range(30,H-2):
    for x in range(2,W-2):
        g=(60,170,60) if ((x//8+y//8)%2==0) else (50,140,50)
        put(x,y,g+(255,))
# hero: head, body
for y in range(18,22):
    for x in range(14,18): put(x,y,(240,200,160,255))
for y in range(22,30):
    for x in range(13,19): put(x,y,(200,40,40,255))
for y in range(30,34):
    put(14,y,(60,40,20,255)); put(17,y,(60,40,20,255))
# sword
for y in range(14,28): put(21,y,(220,220,230,255))
for x in range(19,24): put(x,26,(120,80,30,255))
raw=b''.join(b'\x00'+bytes(v for p in row for v in p) for row in px)
def chunk(t,d): return struct.pack('>I',len(d))+t+d+struct.pack('>I',zlib.crc32(t+d)&0xffffffff)
open(sys.argv[1],'wb').write(b'\x89PNG\r\n\x1a\n'+chunk(b'IHDR',struct.pack('>IIBBBBB',W,H,8,6,0,0,0))+chunk(b'IDAT',zlib.compress(raw,9))+chunk(b'IEND',b''))

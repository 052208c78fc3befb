#!/usr/bin/env python3
# Draws Fernwick's pictures (the SVG files beside this script): fern fronds are
# built from a bent stem with paired leaflets that shrink towards the tip.
# Run it by hand after changing a picture here; the build only reads the SVGs.
import math, os
OUT=os.path.dirname(os.path.abspath(__file__))

def frond(x0,y0,length,angle,bend,color,opacity=1.0,width=1.0,pinnae=14,leaf=0.32,flip=1):
    """A fern frond: a bent stem from (x0,y0) with paired leaflets shrinking to the tip."""
    n=60
    # Walk the stem in n steps, turning by `bend` radians over its length.
    xs=[x0]; ys=[y0]; heads=[]
    step=length/n
    x,y=x0,y0
    for i in range(n):
        t=i/n
        a=math.radians(angle)+bend*t*flip
        heads.append(a)
        x+=math.cos(a)*step; y-=math.sin(a)*step
        xs.append(x); ys.append(y)
    heads.append(heads[-1])
    d='M %.2f %.2f '%(xs[0],ys[0])+' '.join('L %.2f %.2f'%(xs[i],ys[i]) for i in range(1,n+1))
    parts=['<path d="%s" fill="none" stroke="%s" stroke-width="%.2f" stroke-linecap="round" opacity="%.2f"/>'%(d,color,width*length/60,opacity)]
    for k in range(pinnae):
        t=0.12+0.84*k/pinnae
        i=int(t*n)
        bx,by,a=xs[i],ys[i],heads[i]
        size=length*leaf*(1-t)**0.8*0.9+length*0.02
        for side in (1,-1):
            la=a+side*math.radians(62)  # leaflets angled towards the tip
            tx=bx+math.cos(la)*size; ty=by-math.sin(la)*size
            # leaf as two quadratic curves
            wa=la+math.pi/2
            w=size*0.22
            mx=(bx+tx)/2; my=(by+ty)/2
            c1x=mx+math.cos(wa)*w; c1y=my-math.sin(wa)*w
            c2x=mx-math.cos(wa)*w; c2y=my+math.sin(wa)*w
            parts.append('<path d="M %.2f %.2f Q %.2f %.2f %.2f %.2f Q %.2f %.2f %.2f %.2f Z" fill="%s" opacity="%.2f"/>'%(bx,by,c1x,c1y,tx,ty,c2x,c2y,bx,by,color,opacity))
    return '\n'.join(parts)

def write(name,w,h,body,vb=None):
    vb=vb or (w,h)
    with open(os.path.join(OUT,name+'.svg'),'w') as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'%(w,h,vb[0],vb[1]))
        f.write(body)
        f.write('\n</svg>\n')

# Window background: sage paper with two faint fronds in the corners.
write('background',650,403,'''<defs>
<linearGradient id="bg" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#eef3ea"/><stop offset="1" stop-color="#d9e4d3"/></linearGradient>
</defs>
<rect width="650" height="403" fill="url(#bg)"/>
'''+frond(640,400,170,120,0.7,'#9fb894',0.35,pinnae=16)+'\n'+frond(190,398,120,95,-0.5,'#9fb894',0.30,pinnae=12))

# Banner: a pale band above a dark forest band, fronds on the right.
write('banner',745,65,'''<defs>
<linearGradient id="top" x1="0" y1="0" x2="1" y2="0"><stop offset="0" stop-color="#fbfaf3"/><stop offset="1" stop-color="#e7eadb"/></linearGradient>
<linearGradient id="low" x1="0" y1="0" x2="1" y2="0"><stop offset="0" stop-color="#0e2417"/><stop offset="0.6" stop-color="#1b4329"/><stop offset="1" stop-color="#2d6a3e"/></linearGradient>
</defs>
<rect width="745" height="28" fill="url(#top)"/>
<rect y="28" width="745" height="37" fill="url(#low)"/>
<rect y="27" width="745" height="1.5" fill="#b89b4a"/>
'''+frond(520,66,95,35,-0.55,'#6fbf73',0.55,pinnae=12)+'\n'+frond(600,66,110,60,-0.6,'#8fd694',0.65,pinnae=14)+'\n'+frond(690,66,80,100,0.5,'#5aa85f',0.6,pinnae=11)+'\n'
+frond(640,0,60,-40,0.3,'#9fb894',0.45,pinnae=10))

# Navigation panel: dark green, a frond rising below the buttons.
write('panel',173,305,'''<defs>
<linearGradient id="p" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#24553a"/><stop offset="1" stop-color="#0d2215"/></linearGradient>
</defs>
<rect width="173" height="305" rx="4" fill="url(#p)"/>
<rect x="0.5" y="0.5" width="172" height="304" rx="4" fill="none" stroke="#b89b4a" stroke-opacity="0.7"/>
'''+frond(40,305,95,75,-0.6,'#6fbf73',0.55,pinnae=12)+'\n'+frond(120,305,80,100,0.5,'#8fd694',0.5,pinnae=10))

# About picture.
about_text='''
<text x="300" y="120" font-family="Liberation Sans" font-size="46" font-weight="bold" fill="#00ff00">Fernwick 2.0</text>
<text x="302" y="160" font-family="Liberation Serif" font-size="22" font-weight="bold" fill="#f3efdc">QUORVANE SOFTWARE</text>
<rect x="302" y="176" width="330" height="1.5" fill="#b89b4a"/>
<text x="302" y="206" font-family="Liberation Sans" font-size="15" fill="#d8e6d2">Version 2.00.2006</text>
<text x="302" y="232" font-family="Liberation Sans" font-size="15" fill="#d8e6d2">Finds and removes junk files by their names.</text>
<text x="302" y="258" font-family="Liberation Sans" font-size="15" fill="#d8e6d2">First made by Marrowdale.</text>
<text x="302" y="400" font-family="Liberation Sans" font-size="12" fill="#9fb894">Free to use. Given as it is, without any warranty.</text>
'''
write('about',671,456,'''<defs>
<radialGradient id="a" cx="0.3" cy="0.75" r="0.9"><stop offset="0" stop-color="#2d6a3e"/><stop offset="1" stop-color="#0b1d12"/></radialGradient>
</defs>
<rect width="671" height="456" fill="url(#a)"/>
'''+frond(60,456,330,80,-0.7,'#7fcf84',0.85,pinnae=18)+'\n'+frond(170,456,260,100,0.6,'#5aa85f',0.7,pinnae=16)+'\n'+frond(20,456,200,60,-0.4,'#3f8a4a',0.6,pinnae=13)+about_text)

# Window icon: a frond in a rounded square.
write('fernwick',64,64,'''<defs>
<linearGradient id="i" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#2d6a3e"/><stop offset="1" stop-color="#0e2417"/></linearGradient>
</defs>
<rect x="2" y="2" width="60" height="60" rx="12" fill="url(#i)"/>
<rect x="2.5" y="2.5" width="59" height="59" rx="11.5" fill="none" stroke="#b89b4a" stroke-width="1.5"/>
'''+frond(20,58,58,72,-0.9,'#8fe094',1.0,width=1.6,pinnae=9,leaf=0.36))

# Page headings, 16 x 16.
write('page-status',16,16,'''<rect x="1" y="1" width="14" height="14" rx="2" fill="#fbfaf3" stroke="#1b4329"/>
<rect x="3.5" y="8" width="2" height="5" fill="#2d6a3e"/><rect x="7" y="5" width="2" height="8" fill="#2d6a3e"/><rect x="10.5" y="3" width="2" height="10" fill="#b89b4a"/>''')
write('page-scan',16,16,'''<circle cx="6.5" cy="6.5" r="4.5" fill="#e7f3e4" stroke="#1b4329" stroke-width="1.6"/>
<path d="M 9.8 9.8 L 14.5 14.5" stroke="#1b4329" stroke-width="2.4" stroke-linecap="round"/>
<path d="M 4.5 5.5 Q 6.5 3.5 8.5 5" fill="none" stroke="#6fbf73" stroke-width="1"/>''')
write('page-result',16,16,'''<rect x="1" y="1" width="14" height="14" rx="2" fill="#fbfaf3" stroke="#1b4329"/>
<path d="M 3 4.5 L 4.3 5.8 L 6.3 3.3 M 3 8.5 L 4.3 9.8 L 6.3 7.3" fill="none" stroke="#2d8a3e" stroke-width="1.3"/>
<rect x="7.5" y="4" width="5.5" height="1.4" fill="#1b4329"/><rect x="7.5" y="8" width="5.5" height="1.4" fill="#1b4329"/><rect x="7.5" y="11.5" width="5.5" height="1.4" fill="#8a9a84"/>''')
write('page-settings',16,16,'''<rect x="1" y="1" width="14" height="14" rx="2" fill="#fbfaf3" stroke="#1b4329"/>
<path d="M 3 4.5 H 13 M 3 8 H 13 M 3 11.5 H 13" stroke="#8a9a84" stroke-width="1.2"/>
<rect x="8.5" y="2.8" width="2.4" height="3.4" rx="0.8" fill="#2d6a3e"/><rect x="4.2" y="6.3" width="2.4" height="3.4" rx="0.8" fill="#2d6a3e"/><rect x="10" y="9.8" width="2.4" height="3.4" rx="0.8" fill="#b89b4a"/>''')
write('page-help',16,16,'''<circle cx="8" cy="8" r="7" fill="#e7f3e4" stroke="#1b4329"/>
<path d="M 5.6 6.2 Q 5.8 3.6 8.2 3.7 Q 10.6 3.9 10.4 6 Q 10.2 7.3 8.6 8 Q 7.9 8.4 7.9 9.8" fill="none" stroke="#1b4329" stroke-width="1.6" stroke-linecap="round"/>
<circle cx="7.9" cy="12.2" r="1.1" fill="#1b4329"/>''')
write('page-about',16,16,'''<rect x="1" y="1" width="14" height="14" rx="3" fill="#1b4329"/>'''+frond(5,15,13,70,-0.8,'#8fe094',1.0,width=1.5,pinnae=6,leaf=0.4))

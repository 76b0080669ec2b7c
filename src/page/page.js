(function(){
const NS='http://www.w3.org/2000/svg';
function el(name,attrs){const e=document.createElementNS(NS,name);for(const k in attrs)e.setAttribute(k,attrs[k]);return e;}
function ticks(a,b,n){const raw=(b-a)/n,p=Math.pow(10,Math.floor(Math.log10(raw))),r=raw/p;
  const step=(r<1.5?1:r<3.5?2:r<7.5?5:10)*p,out=[];
  for(let t=Math.ceil(a/step-1e-9)*step;t<=b+step*1e-9;t+=step)out.push(Math.round(t/step)*step);return{step:step,list:out};}
document.querySelectorAll('svg.plot[data-hover]').forEach(function(svg){
  const fr=svg.dataset.frame.split(' ').map(Number),xr=svg.dataset.x.split(' ').map(Number);
  const yr=svg.dataset.y.split(' ').map(Number),y2=svg.dataset.y2?svg.dataset.y2.split(' ').map(Number):null;
  const lines=[].slice.call(svg.querySelectorAll('polyline[data-series]')).filter(function(l){return l.dataset.series;});
  let cache=null,view=xr.slice(),drag=null;
  svg.dataset.view=view.join(' ');
  const grid=svg.querySelector('g.xgrid'),labels=svg.querySelector('g.xticks');
  const grid0=[].slice.call(grid.childNodes),labels0=[].slice.call(labels.childNodes);
  function parse(){cache=lines.map(function(l){return l.getAttribute('points').split(' ').map(function(p){return p.split(',').map(Number);});});}
  // Pixel of the drawn (unzoomed) plot for time x, and time under a pixel of the zoomed one.
  function drawnPx(x){return fr[0]+(x-xr[0])/(xr[1]-xr[0])*fr[2];}
  function timeAt(px){return view[0]+(px-fr[0])/fr[2]*(view[1]-view[0]);}
  function show(a,b){
    view=[a,b];svg.dataset.view=a+' '+b;
    const k=(xr[1]-xr[0])/(b-a),t='translate('+fr[0]+' 0) scale('+k+' 1) translate('+(-drawnPx(a))+' 0)';
    svg.querySelectorAll('g.zoom').forEach(function(g){if(k===1)g.removeAttribute('transform');else g.setAttribute('transform',t);});
    if(k===1){grid.replaceChildren.apply(grid,grid0.map(function(n){return n.cloneNode(true);}));
      labels.replaceChildren.apply(labels,labels0.map(function(n){return n.cloneNode(true);}));return;}
    const tk=ticks(a,b,10),dec=Math.max(0,Math.min(4,-Math.floor(Math.log10(tk.step)+1e-9)));
    grid.replaceChildren();labels.replaceChildren();
    tk.list.forEach(function(x){const px=fr[0]+(x-a)/(b-a)*fr[2];
      grid.appendChild(el('line',{class:'grid',x1:px,x2:px,y1:fr[1],y2:fr[1]+fr[3]}));
      const lab=el('text',{class:'tick','text-anchor':'middle',x:px,y:fr[1]+fr[3]+15});lab.textContent=x.toFixed(dec);labels.appendChild(lab);});
  }
  const g=el('g',{class:'hover'});g.style.display='none';
  const v=el('line',{});g.appendChild(v);const box=el('rect',{});g.appendChild(box);
  const txt=el('text',{});g.appendChild(txt);svg.appendChild(g);
  const sel=el('rect',{class:'select',y:fr[1],height:fr[3]});sel.style.display='none';svg.appendChild(sel);
  function value(l,py){const r=l.dataset.axis==='right'&&y2?y2:yr;return r[0]+(fr[1]+fr[3]-py)/fr[3]*(r[1]-r[0]);}
  function at(e){const pt=svg.createSVGPoint();pt.x=e.clientX;pt.y=e.clientY;return pt.matrixTransform(svg.getScreenCTM().inverse());}
  function inside(p){return p.x>=fr[0]&&p.x<=fr[0]+fr[2];}
  svg.addEventListener('mousedown',function(e){const p=at(e);if(!inside(p))return;drag=p.x;e.preventDefault();});
  svg.addEventListener('mousemove',function(e){
    if(!cache)parse();
    const p=at(e);
    if(drag!==null){const a=Math.max(fr[0],Math.min(drag,p.x)),b=Math.min(fr[0]+fr[2],Math.max(drag,p.x));
      sel.setAttribute('x',a);sel.setAttribute('width',b-a);sel.style.display='';}
    if(!inside(p)){g.style.display='none';return;}
    const x=timeAt(p.x),ox=drawnPx(x);
    v.setAttribute('x1',p.x);v.setAttribute('x2',p.x);v.setAttribute('y1',fr[1]);v.setAttribute('y2',fr[1]+fr[3]);
    txt.replaceChildren();
    const rows=[svg.dataset.xname+' '+Math.round(x)];
    lines.forEach(function(l,i){const pts=cache[i];if(!pts.length)return;let best=pts[0];
      for(const q of pts){if(Math.abs(q[0]-ox)<Math.abs(best[0]-ox))best=q;}
      const y=value(l,best[1]),d=l.dataset.decimals;
      rows.push(l.dataset.series+': '+(d?y.toFixed(Number(d)):y.toPrecision(4)));});
    rows.forEach(function(r,i){const s=el('tspan',{x:0,dy:i?'1.2em':'0'});s.textContent=r;txt.appendChild(s);});
    const left=p.x>fr[0]+fr[2]*0.7;const tx=left?p.x-190:p.x+8;
    txt.setAttribute('transform','translate('+(tx+6)+' '+(fr[1]+16)+')');
    box.setAttribute('x',tx);box.setAttribute('y',fr[1]+3);box.setAttribute('width',182);box.setAttribute('height',rows.length*13.5+8);
    g.style.display='';
  });
  function finish(e){if(drag===null)return;const p=at(e),a=Math.min(drag,p.x),b=Math.max(drag,p.x);drag=null;sel.style.display='none';
    const t0=timeAt(Math.max(fr[0],a)),t1=timeAt(Math.min(fr[0]+fr[2],b));
    if(b-a>=4&&t1-t0>=2)show(t0,t1);}
  svg.addEventListener('mouseup',finish);
  svg.addEventListener('mouseleave',function(e){g.style.display='none';finish(e);});
  svg.addEventListener('dblclick',function(){show(xr[0],xr[1]);});
});
})();

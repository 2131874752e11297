<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.8" tiledversion="1.8.2" name="props" tilewidth="32" tileheight="48" tilecount="4" columns="0">
 <tileoffset x="2" y="-4"/>
 <grid orientation="orthogonal" width="1" height="1"/>
 <tile id="0">
  <image width="24" height="40" source="props/tree.png"/>
 </tile>
 <tile id="1" type="Tower">
  <properties>
   <property name="wall" type="bool" value="true"/>
  </properties>
  <image width="32" height="48" source="props/tower.png"/>
 </tile>
 <tile id="4">
  <image width="16" height="12" source="props/bush.png"/>
 </tile>
 <tile id="7">
  <image width="32" height="16" source="props/rock.png"/>
 </tile>
</tileset>

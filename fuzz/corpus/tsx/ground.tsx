<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.8" tiledversion="1.8.2" name="ground" tilewidth="64" tileheight="32"
         spacing="1" margin="2" tilecount="8" columns="4">
 <tileoffset x="0" y="4"/>
 <properties>
  <property name="kind" value="terrain"/>
 </properties>
 <image source="../art/ground.bmp" trans="ff00ff" width="263" height="69"/>
 <tile id="1" type="wall">
  <properties>
   <property name="wall" type="bool" value="true"/>
  </properties>
 </tile>
 <tile id="2">
  <animation>
   <frame tileid="2" duration="100"/>
   <frame tileid="3" duration="250"/>
  </animation>
 </tile>
 <wangsets/>
</tileset>
